#pragma once

#include "core/RouterInfo.h"
#include "tools/exporter/FailureReasons.h"

#include <array>
#include <cstdint>
#include <string>

// What the exporter knows of one router at a moment: a copy taken under the monitor's lock
// and turned into metrics without it.
struct SRouterStatus
{
    std::string name;
    std::string model;
    // The last poll succeeded; `readings` holds what it read. False while connecting and after
    // a failure, when the readings are gone.
    bool up = false;
    CRouterInfo readings;
    // Of the last successful poll; negative = none yet.
    double pollDurationSeconds = -1.0;
    double lastPollTimestampSeconds = -1.0;
    // Failed sessions, in the order of kFailureReasons.
    std::array<std::uint64_t, kFailureReasonCount> failures{};
};
