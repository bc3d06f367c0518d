#pragma once

#include <cstddef>
#include <string>

// The answer to one HTTP request, read as its bytes come: the status line, the headers and the
// body, whole when the body's length is reached, its last chunk has come or the gateway closes
// an answer that gives neither. Bytes in, state out: no socket here.
class CHttpAnswer
{
public:
    enum class EState
    {
        Incomplete, // more is to come
        Complete,   // Status() and Body() hold the answer
        TooLarge,   // beyond kMaxBytes, or a header section beyond kMaxHeaderBytes
        Malformed,  // not an HTTP answer, or cut short by the close
    };

    // A gateway's description is a few kilobytes, a SOAP answer less than one.
    static constexpr std::size_t kMaxBytes = 1024 * 1024;
    static constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

    // Takes the next bytes; once the state is not Incomplete, further bytes change nothing.
    EState Feed(const char* data, std::size_t size);
    // The gateway closed the connection: an answer without a length ends here.
    EState Close();
    void Reset();

    EState State() const { return state; }
    int Status() const { return status; }
    const std::string& Body() const { return body; }

private:
    enum class EFraming
    {
        UntilClose,
        Length,
        Chunked,
    };

    // Each takes what `received` holds from its cursor on, as far as it can.
    EState ReadHead();
    EState ReadBody();
    EState ReadChunks();
    bool ParseStatusLine(const std::string& line);
    // Incomplete when the header is taken, else what it makes of the answer.
    EState ParseHeader(const std::string& line);

    EState state = EState::Incomplete;
    std::string received;   // what came, undecoded
    std::size_t cursor = 0; // the first byte of `received` not yet taken
    bool headDone = false;  // the header section has been read
    EFraming framing = EFraming::UntilClose;
    std::size_t length = 0; // the body's length, when the gateway gives it
    int status = 0;
    std::string body;
};
