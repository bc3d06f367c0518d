#pragma once

#include "fuzz/FuzzPieceSocket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

// A router made of fuzz bytes, written like the drivers' answer files. The first byte cuts every
// answer into pieces of that many bytes (0: each answer at once), one piece per availability
// query, so prompts and telnet commands split wherever the input likes. The rest is records
// separated by "\n@@": a record's first line is " <line>" (the answer to that line sent by the
// driver; a line named twice is answered in that order, its last answer again and again) or empty
// (what the router shows at connect); every byte after it, up to the next record, is the answer.
class CFuzzRouterSocket : public CFuzzPieceSocket
{
public:
    static constexpr char kRecordMark[] = "\n@@";

    CFuzzRouterSocket(const std::uint8_t* data, std::size_t size)
    {
        if (size == 0)
            return;
        pieceSize = data[0];
        const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
        const std::size_t markSize = sizeof(kRecordMark) - 1;
        // The first record's mark has no line end before it.
        std::size_t start = input.compare(0, markSize - 1, kRecordMark + 1) == 0 ? markSize - 1 : 0;
        for (;;) {
            const std::size_t end = input.find(kRecordMark, start);
            AddRecord(input.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos)
                break;
            start = end + markSize;
        }
        Arrive(greeting);
    }

    std::size_t Send(const char* data, std::size_t size) override
    {
        std::string line(data, size);
        if (IsOptionAnswer(line))
            return size;
        while (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
            line.erase(line.size() - 2);
        const auto queued = answers.find(line);
        if (queued != answers.end() && !queued->second.empty()) {
            Arrive(queued->second.front());
            if (queued->second.size() > 1)
                queued->second.pop_front();
        }
        return size;
    }

private:
    static bool IsOptionAnswer(const std::string& bytes)
    {
        return bytes.size() == 3 && static_cast<unsigned char>(bytes[0]) == 255 &&
               (static_cast<unsigned char>(bytes[1]) == 252 ||
                static_cast<unsigned char>(bytes[1]) == 254);
    }

    void AddRecord(const std::string& record)
    {
        const std::size_t lineEnd = record.find('\n');
        const std::string header = record.substr(0, lineEnd);
        const std::string answer = lineEnd == std::string::npos ? "" : record.substr(lineEnd + 1);
        if (header.empty())
            greeting += answer;
        else
            answers[header.substr(1)].push_back(answer);
    }

    void Arrive(const std::string& answer)
    {
        const std::size_t step =
            pieceSize == 0 ? std::max<std::size_t>(answer.size(), 1) : pieceSize;
        for (std::size_t i = 0; i < answer.size(); i += step)
            Queue(answer.substr(i, step));
    }

    std::size_t pieceSize = 0;
    std::string greeting;
    std::map<std::string, std::deque<std::string>> answers;
};
