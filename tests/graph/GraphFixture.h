#pragma once

// A month of samples as a new user's line gives them at the 10 s default: quiet days around
// 40 KB/s with bursts to the line rate every evening, a two-minute PPP drop every night, a
// seven-minute line drop, a router restart and a 7.5-hour gap with the monitor off. For the
// screenshots and for the test that looks at them.
#include "samples/SamplesLog.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace graph_fixture {

inline constexpr std::int64_t kPoll = 10;
inline constexpr std::int64_t kDays = 31;
inline constexpr std::int64_t kLineDownAgo = 2 * 86400 + 5 * 3600; // 7 minutes, line and link
inline constexpr std::int64_t kLineDownSeconds = 420;
inline constexpr std::int64_t kRestartAgo = 4 * 86400 + 9 * 3600;
inline constexpr std::int64_t kGapAgo = 5 * 86400 + 20 * 3600; // 7.5 hours of nothing
inline constexpr std::int64_t kGapSeconds = 27000;
inline constexpr double kLineRate = 12000000.0; // bits per second

// Writes the month that ends at `end` into `folder`; false when a sample could not be written.
inline bool Write(const std::string& folder, std::int64_t end)
{
    CSamplesLog log(folder);
    std::uint64_t noise = 12345;
    const auto next = [&noise] {
        noise = noise * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(noise >> 33) / static_cast<double>(1ULL << 31);
    };
    std::int64_t received = 0;
    std::int64_t sent = 0;
    std::int64_t bootedAt = end - kDays * 86400 - 3600;
    std::int64_t connectedAt = bootedAt + 60;
    bool wasDown = false;
    for (std::int64_t t = end - kDays * 86400; t <= end; t += kPoll) {
        const std::int64_t ago = end - t;
        if (ago <= kGapAgo && ago > kGapAgo - kGapSeconds)
            continue;
        if (ago <= kRestartAgo && ago > kRestartAgo - kPoll) {
            bootedAt = t - 5;
            connectedAt = t;
        }
        const auto seconds = static_cast<std::time_t>(t);
        std::tm local{};
        localtime_r(&seconds, &local);
        const bool nightlyDrop = local.tm_hour == 3 && local.tm_min < 2;
        const bool lineDown = ago <= kLineDownAgo && ago > kLineDownAgo - kLineDownSeconds;
        SSample sample;
        sample.time = t;
        sample.utcOffset = static_cast<std::int32_t>(local.tm_gmtoff);
        sample.lineUp = !lineDown;
        sample.pppUp = !lineDown && !nightlyDrop;
        sample.uptimeSeconds = t - bootedAt;
        if (sample.lineUp) {
            sample.downRate = static_cast<std::int64_t>(kLineRate);
            sample.upRate = static_cast<std::int64_t>(kLineRate / 10.0);
        }
        if (sample.pppUp) {
            if (wasDown)
                connectedAt = t;
            const bool evening = local.tm_hour >= 18 && local.tm_hour < 23;
            const double burst = evening && next() < 0.15 ? 0.9 : 0.0;
            const double down =
                (burst > 0.0 ? burst * kLineRate / 8.0 : 30000.0 + 20000.0 * next());
            const double up = 4000.0 + 3000.0 * next();
            received += static_cast<std::int64_t>(down * kPoll);
            sent += static_cast<std::int64_t>(up * kPoll);
            sample.bytesReceived = received;
            sample.bytesSent = sent;
            sample.downSpeed = down;
            sample.upSpeed = up;
            sample.connectionSeconds = t - connectedAt;
        }
        wasDown = !sample.pppUp;
        if (!log.Append(sample))
            return false;
    }
    return true;
}

} // namespace graph_fixture
