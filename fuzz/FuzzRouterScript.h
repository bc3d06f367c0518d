#pragma once

#include "tests/support/ScriptedSocket.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A router made of fuzz bytes, written like the drivers' answer files, played by a scripted
// socket. The first byte cuts every answer into pieces of that many bytes (0: each answer at
// once), one piece per read, so prompts and telnet commands split wherever the input likes. The
// rest is records separated by "\n@@": a record's first line is " <line>" (the answer to that
// line sent by the driver; a line named twice is answered in that order, its last answer again
// and again) or empty (what the router shows at connect); every byte after it, up to the next
// record, is the answer.
inline void ScriptFuzzRouter(CScriptedSocket& router, const std::uint8_t* data, std::size_t size)
{
    static constexpr char kRecordMark[] = "\n@@";
    if (size == 0)
        return;
    router.SetPieceSize(data[0]);
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t markSize = sizeof(kRecordMark) - 1;
    // The first record's mark has no line end before it.
    std::size_t start = input.compare(0, markSize - 1, kRecordMark + 1) == 0 ? markSize - 1 : 0;
    std::string greeting;
    for (;;) {
        const std::size_t end = input.find(kRecordMark, start);
        const std::string record =
            input.substr(start, end == std::string::npos ? end : end - start);
        const std::size_t lineEnd = record.find('\n');
        const std::string header = record.substr(0, lineEnd);
        const std::string answer = lineEnd == std::string::npos ? "" : record.substr(lineEnd + 1);
        if (header.empty())
            greeting += answer;
        else
            router.Answer(header.substr(1), answer);
        if (end == std::string::npos)
            break;
        start = end + markSize;
    }
    router.Greet(greeting);
}
