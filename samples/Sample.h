#pragma once

#include <cstdint>

// One poll's readings as the samples log keeps them: what a graph or a usage sum needs, with the
// moment it was taken. Unknown values are -1 (-1.0 for the speeds).
struct SSample
{
    std::int64_t time = 0;      // seconds since the epoch
    std::int32_t utcOffset = 0; // of the local clock at that moment, seconds east of UTC
    bool lineUp = false;
    bool pppUp = false;
    std::int64_t downRate = -1; // SI bits per second (files before 2027 hold kbps x 1024)
    std::int64_t upRate = -1;
    std::int64_t bytesReceived = -1; // the router's counters of the PPP link
    std::int64_t bytesSent = -1;
    double downSpeed = -1.0; // bytes per second between the last two polls
    double upSpeed = -1.0;
    int networkLoad = -1; // percent
    int processorLoad = -1;
    std::int64_t connectionSeconds = -1;
    std::int64_t uptimeSeconds = -1;

    bool operator==(const SSample&) const = default;
};
