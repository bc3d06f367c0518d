#pragma once

#include "core/RouterSocket.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

// A router connection made of scripted answers: what the router shows at connect, and for each
// line the driver sends (its text without the line end) the answer that then arrives. A line
// without a scripted answer gets none, like a router whose prompt never comes. Everything the
// driver sends is recorded, byte for byte and line by line.
class CScriptedRouterSocket : public CRouterSocket
{
public:
    void Greet(const std::string& text) { incoming += text; }
    // Queues an answer to a line; the answers to one line are served in order, the last one
    // again and again.
    void Answer(const std::string& line, std::string text)
    {
        answers[line].push_back(std::move(text));
    }
    // Replaces every answer to a line.
    void Reanswer(const std::string& line, std::string text) { answers[line] = {std::move(text)}; }
    void Forget(const std::string& line) { answers.erase(line); }
    // Answers arrive in pieces of at most this many bytes, one piece per availability query.
    void SetPieceSize(std::size_t bytes) { pieceSize = bytes; }
    // Sends fail from the given line on (0 = the next one).
    void FailSendsAfter(std::size_t lineCount) { failFromLine = lineCount; }

    bool GetAvailable(std::size_t& count) override
    {
        count = std::min(incoming.size(), pieceSize);
        return true;
    }

    long Receive(char* buffer, std::size_t size) override
    {
        const std::size_t n = std::min(size, incoming.size());
        incoming.copy(buffer, n);
        incoming.erase(0, n);
        return static_cast<long>(n);
    }

    std::size_t Send(const char* data, std::size_t size) override
    {
        const std::string bytes(data, size);
        if (IsTelnetAnswer(bytes)) {
            telnetAnswers += bytes;
            return size;
        }
        if (lines.size() >= failFromLine)
            return 0;
        sent += bytes;
        std::string line = bytes;
        while (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
            line.erase(line.size() - 2);
        lines.push_back(line);
        const auto queued = answers.find(line);
        if (queued != answers.end() && !queued->second.empty()) {
            incoming += queued->second.front();
            if (queued->second.size() > 1)
                queued->second.pop_front();
        }
        return size;
    }

    std::string sent;               // every byte of every line, line ends included
    std::vector<std::string> lines; // the lines, without their line ends, in order
    std::string telnetAnswers;      // option refusals, kept apart from the lines

private:
    static bool IsTelnetAnswer(const std::string& bytes)
    {
        return bytes.size() == 3 && static_cast<unsigned char>(bytes[0]) == 255;
    }

    std::map<std::string, std::deque<std::string>> answers;
    std::string incoming;
    std::size_t pieceSize = 1 << 20;
    std::size_t failFromLine = static_cast<std::size_t>(-1);
};
