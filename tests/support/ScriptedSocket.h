#pragma once

#include "core/RouterSocket.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

// A router connection made of scripted pieces, on a clock of its own that only the waits move.
// Each piece is what one read finds: it arrives a given time after the piece before it has been
// read, so a wait for it ends when it comes (the clock jumps there), or at the wait's deadline
// when it comes later. A piece can also be the peer's close or the session's quit. Optionally,
// each line that the driver sends brings a scripted answer. Everything sent is recorded: the
// bytes on the wire, the lines without their line ends, the telnet option refusals apart.
// Used by the tests, the fuzz targets and the benchmarks, so it needs nothing but the core.
class CScriptedSocket : public CRouterSocket
{
public:
    using Milliseconds = std::chrono::milliseconds;

    // The deadlines run on the script's own time, which moves only as the pieces arrive.
    CScriptedSocket()
    {
        SetClock(CClock(
            [this] { return std::chrono::duration_cast<Milliseconds>(now.time_since_epoch()); }));
    }

    // Bytes that arrive `after` the piece before them was read (or, for the first, from now).
    void Arrive(std::string bytes, Milliseconds after = Milliseconds(0))
    {
        Push({EPiece::Bytes, std::move(bytes), after});
    }
    // A read that finds nothing, so a reader sees a quiet moment between two pieces.
    void Quiet() { Arrive(std::string()); }
    // The peer closes the connection (after the pieces before it).
    void PeerCloses(Milliseconds after = Milliseconds(0)) { Push({EPiece::Close, {}, after}); }
    // The session's quit signal is raised; it stays raised, as the real one does.
    void Quit(Milliseconds after = Milliseconds(0)) { Push({EPiece::Quit, {}, after}); }

    // What the router shows at connect.
    void Greet(std::string text) { Deliver(std::move(text)); }
    // Queues an answer to a line; the answers to one line are served in order, the last one
    // again and again. A line without an answer gets none, like a router whose prompt never
    // comes.
    void Answer(const std::string& line, std::string text)
    {
        answers[line].push_back(std::move(text));
    }
    // Replaces every answer to a line.
    void Reanswer(const std::string& line, std::string text) { answers[line] = {std::move(text)}; }
    void Forget(const std::string& line) { answers.erase(line); }
    // Answers arrive in pieces of at most this many bytes (0: whole), `apart` from each other.
    void SetPieceSize(std::size_t bytes, Milliseconds apart = Milliseconds(0))
    {
        pieceSize = bytes;
        pieceDelay = apart;
    }
    // Sends of lines fail from the given line on (0 = the next one).
    void FailSendsAfter(std::size_t fromLine) { failFromLine = fromLine; }

    // How long the waits took on the socket's clock.
    Milliseconds Elapsed() const { return std::chrono::duration_cast<Milliseconds>(now - start); }

    EWaitResult WaitReadable(Clock::duration timeout) override
    {
        ++waits;
        // As in the real socket, what is there goes before a quit, which stays raised.
        if (Unread() != 0 || closed)
            return EWaitResult::Ready;
        if (quitRaised)
            return EWaitResult::Quit;
        if (pieces.empty() || frontAt > now + timeout) {
            now += timeout;
            return EWaitResult::TimedOut;
        }
        now = std::max(now, frontAt);
        if (pieces.front().kind != EPiece::Quit)
            return EWaitResult::Ready;
        quitRaised = true;
        TakeFront();
        return EWaitResult::Quit;
    }

    EReceiveResult Receive(char* buffer, std::size_t size, std::size_t& received) override
    {
        ++receives;
        received = 0;
        if (failReceive)
            return EReceiveResult::Failed;
        if (Unread() == 0 && !closed && !pieces.empty() && frontAt <= now &&
            pieces.front().kind != EPiece::Quit) {
            closed = pieces.front().kind == EPiece::Close;
            unread = std::move(pieces.front().bytes);
            unreadOffset = 0;
            unreadCut = pieces.front().answer ? pieceSize : 0;
            TakeFront();
        }
        if (Unread() == 0)
            return closed ? EReceiveResult::Closed : EReceiveResult::Nothing;
        received = std::min({size, Unread(), unreadCut == 0 ? Unread() : unreadCut});
        unread.copy(buffer, received, unreadOffset);
        unreadOffset += received;
        return EReceiveResult::Data;
    }

    std::size_t Send(const char* data, std::size_t size) override
    {
        if (failSend)
            return 0;
        const std::string bytes(data, size);
        if (IsTelnetAnswer(bytes)) {
            ++sends;
            if (record) {
                wire += bytes;
                telnetAnswers += bytes;
            }
            return size;
        }
        if (lineCount >= failFromLine)
            return 0;
        ++sends;
        ++lineCount;
        std::string line = bytes;
        while (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
            line.erase(line.size() - 2);
        if (record) {
            wire += bytes;
            sent += bytes;
            lines.push_back(line);
        }
        const auto queued = answers.find(line);
        if (queued != answers.end() && !queued->second.empty()) {
            Deliver(queued->second.front());
            if (queued->second.size() > 1)
                queued->second.pop_front();
        }
        return size;
    }

    std::string wire;               // every byte sent, in order
    std::string sent;               // every byte of every line, line ends included
    std::vector<std::string> lines; // the lines, without their line ends, in order
    std::string telnetAnswers;      // option refusals, kept apart from the lines
    int sends = 0;
    int receives = 0;
    int waits = 0;
    bool failReceive = false; // the connection breaks: every read fails
    bool failSend = false;    // every send fails
    bool record = true;       // false: what is sent is not kept (for long runs)

private:
    enum class EPiece
    {
        Bytes,
        Close,
        Quit
    };
    struct SPiece
    {
        EPiece kind;
        std::string bytes;
        Clock::duration after;
        bool answer = false; // cut into pieces of pieceSize as it is read
    };

    // Option refusals of one scan go out together: IAC WONT/DONT option, again and again.
    static bool IsTelnetAnswer(const std::string& bytes)
    {
        if (bytes.empty() || bytes.size() % 3 != 0)
            return false;
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            const auto verb = static_cast<unsigned char>(bytes[i + 1]);
            if (static_cast<unsigned char>(bytes[i]) != 255 || (verb != 252 && verb != 254))
                return false;
        }
        return true;
    }

    void Push(SPiece piece)
    {
        pieces.push_back(std::move(piece));
        if (pieces.size() == 1)
            frontAt = now + pieces.front().after;
    }

    void TakeFront()
    {
        pieces.pop_front();
        if (!pieces.empty())
            frontAt = now + pieces.front().after;
    }

    // Pieces without a pause between them are cut as they are read, so that a long answer in
    // tiny pieces costs no more than the answer itself.
    void Deliver(std::string text)
    {
        if (pieceDelay == Clock::duration::zero() || pieceSize == 0) {
            Push({EPiece::Bytes, std::move(text), pieceDelay, true});
            return;
        }
        for (std::size_t i = 0; i < text.size(); i += pieceSize)
            Push({EPiece::Bytes, text.substr(i, pieceSize), pieceDelay});
    }

    std::size_t Unread() const { return unread.size() - unreadOffset; }

    const Clock::time_point start = Clock::time_point() + std::chrono::hours(1);
    Clock::time_point now = start;
    std::deque<SPiece> pieces;
    Clock::time_point frontAt = start; // when the first piece arrives
    std::string unread;                // the piece being read, from unreadOffset on
    std::size_t unreadOffset = 0;
    std::size_t unreadCut = 0;
    bool closed = false;
    bool quitRaised = false;
    std::map<std::string, std::deque<std::string>> answers;
    std::size_t pieceSize = 0;
    Clock::duration pieceDelay = Clock::duration::zero();
    std::size_t failFromLine = static_cast<std::size_t>(-1);
    std::size_t lineCount = 0;
};
