#pragma once

#include "samples/SamplesLog.h"

#include <cstdint>

// Samples of one steady connection for the graph tests: a reading every `step` seconds with
// known speeds and line rates.
inline SSample GraphSample(std::int64_t time, double downSpeed = 2048.0, double upSpeed = 512.0)
{
    SSample sample;
    sample.time = time;
    sample.utcOffset = 3600;
    sample.lineUp = sample.pppUp = true;
    sample.downRate = 8192 * 1024;
    sample.upRate = 1024 * 1024;
    sample.bytesReceived = (time - 1798000000) * 2048;
    sample.bytesSent = (time - 1798000000) * 512;
    sample.downSpeed = downSpeed;
    sample.upSpeed = upSpeed;
    sample.connectionSeconds = time - 1798000000;
    sample.uptimeSeconds = time - 1797990000;
    return sample;
}

// The same link down: nothing known but the router's uptime.
inline SSample DownSample(std::int64_t time)
{
    SSample sample;
    sample.time = time;
    sample.utcOffset = 3600;
    sample.uptimeSeconds = time - 1797990000;
    return sample;
}
