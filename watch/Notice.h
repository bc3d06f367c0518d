#pragma once

#include <string>

// What a desktop notification tells: which event, a one-line summary and a body.
enum class ENoticeKind
{
    LinkDown,      // the PPP connection went down
    LinkBack,      // the PPP connection came back
    LineDown,      // the router reports the line without a rate
    LineUp,        // the line has rates again
    SessionFailed, // the monitoring session ended with a failure
    RestartLimit,  // a restart limit restarted the router
    Unstable,      // the PPP connection drops again and again
    Resumed,       // the first readings after an interrupted session
};

struct SNotice
{
    ENoticeKind kind;
    std::string summary;
    std::string body;
    bool critical = false; // a failure that stops monitoring
};
