#pragma once

#include <cstddef>

// The session exit codes that end a session on a failure, each with the `reason` label of
// corvalink_poll_failures_total and the string-table message that says what went wrong.
struct SFailureReason
{
    int exitCode;
    const char* label;
    unsigned messageId;
};

inline constexpr std::size_t kFailureReasonCount = 6;
extern const SFailureReason kFailureReasons[kFailureReasonCount];

// The entry for `exitCode`, or nullptr for the codes that are no failure (closed, disconnected)
// and for those the exporter never meets (a restart it never asks for). A session whose last
// wait ran out (`timedOut`) failed because the router stopped answering, whatever step it was
// at: that is "timeout", never a wrong password.
const SFailureReason* FindFailureReason(int exitCode, bool timedOut);
