#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers keep freed memory aside for a while (ASan's quarantine holds up to 256 MB), so
// resident memory says nothing about what the program holds there; the leak checker speaks
// instead.
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif

// The resident memory of this process, from /proc/self/statm.
inline std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t totalPages = 0;
    std::size_t residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Watches the resident memory while it lives and keeps the highest figure, so that a buffer
// that grows and is freed again between two checks is still seen.
class CPeakMemory
{
public:
    CPeakMemory() : start(ResidentBytes()), peak(start)
    {
        sampler = std::thread([this] {
            while (!done) {
                Sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~CPeakMemory() { Stop(); }
    CPeakMemory(const CPeakMemory&) = delete;
    CPeakMemory& operator=(const CPeakMemory&) = delete;

    // How far the resident memory rose above its level at construction.
    std::size_t Growth()
    {
        Stop();
        return peak > start ? peak - start : 0;
    }

private:
    void Sample()
    {
        const std::size_t now = ResidentBytes();
        std::size_t seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    void Stop()
    {
        if (done.exchange(true))
            return;
        sampler.join();
        Sample();
    }

    const std::size_t start;
    std::atomic<std::size_t> peak;
    std::atomic<bool> done{false};
    std::thread sampler;
};
