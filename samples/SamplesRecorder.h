#pragma once

#include "samples/Sample.h"
#include "samples/SamplesLog.h"

#include <ctime>
#include <string>

class CRouterInfo;

// The samples log of one router as its readings come: each reading becomes a sample, appended to
// the day's file while the log is on. A run of failed writes is reported once, not once per poll.
class CSamplesRecorder
{
public:
    // What one reading gave: its sample, and false when the sample could not be written while
    // the one before could.
    struct SRecorded
    {
        SSample sample;
        bool reported = true;
    };

    // The samples files are in `folder` (as CSamplesLog takes it).
    explicit CSamplesRecorder(std::string folder);

    // At the program's start: the log on or off and, while it is on, the samples files older
    // than `daysKept` days before `now`'s local date removed. False (errno set) when that failed.
    bool Start(bool logOn, int daysKept, std::time_t now);
    // Turned off, the log starts afresh when it is turned on again, a failure told anew.
    void SetLogOn(bool logOn);
    SRecorded Record(const CRouterInfo& info, std::time_t when);
    // The last failure's cause and path, for the message.
    const std::string& LastError() const { return log.LastError(); }

private:
    CSamplesLog log;
    bool on = false;
    bool failing = false;
};
