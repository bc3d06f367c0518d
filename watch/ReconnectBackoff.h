#pragma once

#include <chrono>
#include <functional>

// The waits between attempts to reach a router again after a session failed: 10 s, then doubling
// up to 5 minutes, each spread a little at random so that many monitors do not retry in step.
// A success resets the schedule. Shared by the desktop monitor and the exporter.
class CReconnectBackoff
{
public:
    static constexpr std::chrono::milliseconds kFirstWait{10'000};
    static constexpr std::chrono::milliseconds kLongestWait{300'000};
    // How far a wait may stray from the schedule, as a share of it.
    static constexpr double kSpread = 0.1;

    // `random` returns a value in [0, 1); tests pass a fixed one. Empty = a seeded generator.
    explicit CReconnectBackoff(std::function<double()> random = {});

    // The wait before the next attempt; every call doubles the following one up to the longest.
    std::chrono::milliseconds NextWait();
    // After a success: the next failure waits the first wait again.
    void Reset();
    // How many waits were handed out since the last reset.
    int Attempts() const { return m_attempts; }

private:
    std::function<double()> m_random;
    std::chrono::milliseconds m_scheduled{kFirstWait};
    int m_attempts = 0;
};
