/*
 * Turns each reading into a sample and, while the log is on, appends it there, remembering between
 * polls whether the last append failed.
 */
#include "samples/SamplesRecorder.h"

#include "samples/CivilDate.h"

#include <utility>

CSamplesRecorder::CSamplesRecorder(std::string folder) : log(std::move(folder)) {}

bool CSamplesRecorder::Start(bool logOn, int daysKept, std::time_t now)
{
    on = logOn;
    if (!on)
        return true;
    return log.RemoveOldFiles(daysKept, SCivilDate::Local(now)) >= 0;
}

void CSamplesRecorder::SetLogOn(bool logOn)
{
    on = logOn;
    if (!on) {
        log.Close();
        failing = false;
    }
}

CSamplesRecorder::SRecorded CSamplesRecorder::Record(const CRouterInfo& info, std::time_t when)
{
    SRecorded recorded{CSamplesLog::MakeSample(info, when)};
    if (on) {
        const bool written = log.Append(recorded.sample);
        // False just for the first failure in a row: appends that succeed, fail, fail, succeed
        // give true, false, true, true.
        recorded.reported = written || failing;
        failing = !written;
    }
    return recorded;
}
