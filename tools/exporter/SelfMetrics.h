#pragma once

#include <string>

// The exporter's own metrics, after the routers': corvalink_exporter_build_info and the
// process_* family as Prometheus's client libraries define them, read from /proc.
class CSelfMetrics
{
public:
    static std::string Render();

    // What Render reads, for tests: each value, or a negative one when it cannot be read.
    struct SProcess
    {
        double cpuSeconds = -1;
        double residentBytes = -1;
        double virtualBytes = -1;
        double openFds = -1;
        double maxFds = -1;
        double startTimeSeconds = -1;
    };
    static SProcess ReadProcess();
};
