#pragma once

#include "core/HistoryLog.h"
#include "core/PollTimer.h"
#include "core/RouterInfo.h"
#include "core/SessionEvents.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Plays the main window for a session thread. By default it records every event and every
// timer call, in order, as short texts ("history 156", "failure 7", "timer start 10000", ...),
// keeps the copies of the records, and lets a test wait for an entry. A long session keeps
// counts and the last readings only, so that the memory measured is the session's.
class CSessionRecorder final : public ISessionEvents, public IPollTimer
{
public:
    static constexpr std::chrono::milliseconds kPatience{10000};

    enum class EKeep
    {
        Everything,
        CountsOnly,
    };

    // How many of each; `failure` is the last failure's exit code, -1 for none.
    struct SCounts
    {
        int readings = 0;
        int histories = 0;
        int historyFailures = 0;
        int cleared = 0;
        int timerStarts = 0;
        int failure = -1;
        int lastHistory = 0;
    };

    explicit CSessionRecorder(EKeep keep = EKeep::Everything) : keep(keep) {}

    // Each history entry is also written to the history file in `folder` (ending with '/'), and
    // the copy dropped at once, as the main window does.
    void WriteHistoryTo(const std::string& folder)
    {
        history = std::make_unique<CHistoryLog>(folder);
    }

    void OnSessionCleared() override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++counts.cleared;
        RecordLocked("cleared");
    }
    void OnHistoryEvent(const CRouterInfo& info) override
    {
        const bool written =
            !history || (history->OpenLog() && history->WriteEntry(info, 0) && history->CloseLog());
        std::lock_guard<std::mutex> guard(lock);
        ++counts.histories;
        counts.historyFailures += written ? 0 : 1;
        counts.lastHistory = info.statusMessage;
        RecordLocked("history " + std::to_string(info.statusMessage), &info, &histories);
    }
    void OnReadings(const CRouterInfo& info) override
    {
        std::lock_guard<std::mutex> guard(lock);
        ++counts.readings;
        last = info;
        RecordLocked("readings", &info, &readings);
    }
    void OnFailure(int exitCode) override
    {
        std::lock_guard<std::mutex> guard(lock);
        counts.failure = exitCode;
        RecordLocked("failure " + std::to_string(exitCode));
    }
    void OnThreadEnded(int exitCode) override { Record("ended " + std::to_string(exitCode)); }
    void OnRestartRefused() override { Record("restart refused"); }

    bool Start(unsigned periodMs) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (refusedStarts > 0) {
            --refusedStarts;
            return false;
        }
        ++counts.timerStarts;
        RecordLocked("timer start " + std::to_string(periodMs));
        timerRuns = true;
        return true;
    }
    bool Stop() override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (refusedStops > 0) {
            --refusedStops;
            return false;
        }
        RecordLocked("timer stop");
        timerRuns = false;
        return true;
    }

    // Anything else that belongs in the order of events (the fake driver's calls).
    void Note(const std::string& entry) { Record(entry); }

    // Waits for readings number `count`; false on a failure or when they do not come.
    bool WaitForReadings(int count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return grew.wait_for(guard, kPatience, [&] {
            return counts.readings >= count || counts.failure != -1;
        }) && counts.failure == -1;
    }
    SCounts Counts() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return counts;
    }
    CRouterInfo LastReadings() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return last;
    }

    // Waits until `entry` has been recorded `times` times (everything kept).
    bool WaitFor(const std::string& entry, std::size_t times = 1)
    {
        std::unique_lock<std::mutex> guard(lock);
        return grew.wait_for(guard, kPatience, [&] { return CountLocked(entry) >= times; });
    }
    std::vector<std::string> Log() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return log;
    }
    // The entries from the first `entry` on (the whole log when it is missing).
    std::vector<std::string> LogFrom(const std::string& entry) const
    {
        std::lock_guard<std::mutex> guard(lock);
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (log[i] == entry)
                return std::vector<std::string>(log.begin() + static_cast<long>(i), log.end());
        }
        return log;
    }
    std::size_t Count(const std::string& entry) const
    {
        std::lock_guard<std::mutex> guard(lock);
        return CountLocked(entry);
    }
    std::vector<CRouterInfo> Histories() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return histories;
    }
    std::vector<CRouterInfo> Readings() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return readings;
    }
    bool TimerRuns() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return timerRuns;
    }
    void RefuseTimer(int starts, int stops)
    {
        std::lock_guard<std::mutex> guard(lock);
        refusedStarts = starts;
        refusedStops = stops;
    }

private:
    void Record(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(lock);
        RecordLocked(entry);
    }
    void RecordLocked(const std::string& entry, const CRouterInfo* info = nullptr,
                      std::vector<CRouterInfo>* copies = nullptr)
    {
        if (keep == EKeep::Everything) {
            if (copies != nullptr)
                copies->push_back(*info); // the window's own copy, as the real one makes
            log.push_back(entry);
        }
        grew.notify_all();
    }
    std::size_t CountLocked(const std::string& entry) const
    {
        std::size_t count = 0;
        for (const auto& e : log)
            count += e == entry ? 1 : 0;
        return count;
    }

    const EKeep keep;
    std::unique_ptr<CHistoryLog> history;
    mutable std::mutex lock;
    std::condition_variable grew;
    SCounts counts;
    CRouterInfo last;
    std::vector<std::string> log;
    std::vector<CRouterInfo> histories;
    std::vector<CRouterInfo> readings;
    bool timerRuns = false;
    int refusedStarts = 0;
    int refusedStops = 0;
};
