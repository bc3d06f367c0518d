/*
 * Appends time-stamped lines to a log file, one Write at a time under a mutex, so that lines from
 * several threads do not mix.
 */
#include "tools/routersim/SimLog.h"

CSimLog::~CSimLog()
{
    if (file != nullptr)
        std::fclose(file);
}

bool CSimLog::Open(const std::string& path)
{
    file = std::fopen(path.c_str(), "a");
    return file != nullptr;
}

void CSimLog::Write(int connection, const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock);
    if (file == nullptr)
        return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Control characters a client typed are written visibly, so one input stays one line.
    std::string visible;
    for (char c : text) {
        // The cast matters where char is signed: without it bytes from 128 up would be negative
        // and be escaped too. Byte 27 becomes \x1b.
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            visible += escaped;
        } else {
            visible += c;
        }
    }
    if (connection > 0)
        std::fprintf(file, "%9.3f [%d] %s\n", seconds, connection, visible.c_str());
    else
        std::fprintf(file, "%9.3f %s\n", seconds, visible.c_str());
    std::fflush(file);
}
