#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

// The simulator's log: one line per input a client sent and per telnet negotiation step,
// each with the seconds since start and the connection number. Written at once, so a test can
// read it while the simulator runs. Without a file nothing is written.
class CSimLog
{
public:
    CSimLog() = default;
    ~CSimLog();
    CSimLog(const CSimLog&) = delete;
    CSimLog& operator=(const CSimLog&) = delete;

    bool Open(const std::string& path);
    // `connection` 0 is the simulator itself.
    void Write(int connection, const std::string& text);

private:
    std::mutex lock;
    FILE* file = nullptr;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};
