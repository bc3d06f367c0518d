#pragma once

// A temporary folder of samples files for the benchmarks: one steady connection polled every
// ten seconds, a day being 8,640 lines.
#include "samples/SamplesLog.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench_samples {

inline constexpr std::int64_t kPollSeconds = 10;
inline constexpr std::int64_t kSecondsPerDay = 86400;
inline constexpr std::int64_t kFirstDay = 1798066800; // 2026-12-24 00:00:00 +01:00
inline constexpr std::int32_t kOffset = 3600;

// A folder of `days` daily files of one steady connection, removed at the end.
class CSampleFolder
{
public:
    // `pollSeconds` apart (every ten seconds unless told).
    explicit CSampleFolder(int days, std::int64_t pollSeconds = kPollSeconds)
    {
        char pattern[] = "/tmp/corvalink-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("no temporary folder");
        path = std::string(pattern) + "/";
        CSamplesLog log(path);
        SSample sample;
        sample.utcOffset = kOffset;
        sample.lineUp = sample.pppUp = true;
        sample.downRate = 8323072;
        sample.upRate = 851968;
        sample.networkLoad = 7;
        sample.processorLoad = 13;
        const std::int64_t polls = days * kSecondsPerDay / pollSeconds;
        for (std::int64_t i = 0; i < polls; ++i) {
            sample.time = kFirstDay + i * pollSeconds;
            sample.bytesReceived = 52428800 + i * 123457;
            sample.bytesSent = 10485760 + i * 12346;
            sample.downSpeed = 12345.7;
            sample.upSpeed = 1234.6;
            sample.connectionSeconds = 3600 + i * pollSeconds;
            sample.uptimeSeconds = 86400 + i * pollSeconds;
            if (!log.Append(sample))
                throw std::runtime_error("cannot write the samples");
        }
    }
    ~CSampleFolder() { std::filesystem::remove_all(path); }

    std::string path;
};

} // namespace bench_samples
