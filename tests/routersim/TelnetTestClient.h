#pragma once

#include <string>

// A small telnet client for the simulator's tests: connects to 127.0.0.1, refuses every option
// the server offers (as the monitor does), and keeps the data it received apart from the raw
// bytes.
class CTelnetTestClient
{
public:
    explicit CTelnetTestClient(unsigned short port, bool answerOptions = true);
    ~CTelnetTestClient();
    CTelnetTestClient(const CTelnetTestClient&) = delete;
    CTelnetTestClient& operator=(const CTelnetTestClient&) = delete;

    bool Connected() const { return socket >= 0; }
    void Send(const std::string& bytes);
    // Reads until the data not yet taken holds `text`; false after `timeoutMs` or a close.
    bool WaitFor(const std::string& text, int timeoutMs = 3000);
    // Reads whatever comes within `timeoutMs`.
    void ReadFor(int timeoutMs);
    // The data received since the last Take (telnet commands removed), and forgets it.
    std::string Take();
    // Sends `line` with CR LF, waits for `prompt` and returns everything received meanwhile.
    std::string Exchange(const std::string& line, const std::string& prompt);
    // Every byte received since the connect, telnet commands included.
    const std::string& Raw() const { return raw; }
    // Waits until the server closes the connection.
    bool WaitForClose(int timeoutMs = 3000);
    bool PeerClosed() const { return closed; }
    // How many reads returned data.
    int Reads() const { return reads; }

private:
    bool ReadOnce(int timeoutMs);
    void Parse(const std::string& bytes);

    int socket = -1;
    bool answerOptions;
    bool closed = false;
    int reads = 0;
    std::string raw;
    std::string data;
    std::string partial; // a telnet command cut off at the end of a read
};
