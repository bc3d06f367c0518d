// One router driver, made by the model registry, through a whole session over fuzzed router
// answers: login, command mode, a few polls and the restart command. Built once per driver
// class; CORVALINK_FUZZ_MODEL names the model whose driver is run.
#include "core/ReadingsListener.h"
#include "core/RouterInfo.h"
#include "core/RouterModels.h"
#include "fuzz/FuzzRouterScript.h"

#include <cstdlib>
#include <limits>

#ifndef CORVALINK_FUZZ_MODEL
#error "CORVALINK_FUZZ_MODEL must name a router model"
#endif

namespace {

// Polls after the login: enough for speeds derived from successive readings and for a
// connection that ends between two of them.
constexpr int kPolls = 3;

class CCountingListener final : public IReadingsListener
{
public:
    void OnConnectionEnded() override { ++ended; }
    void OnReadingsUpdated() override { ++updated; }
    int ended = 0;
    int updated = 0;
};

// Every text form of the record, as the window, the tray tip and the clipboard show it.
void FormatEverything(const CRouterInfo& info)
{
    std::size_t total = 0;
    for (int unit = 0; unit < 2; ++unit) {
        total += info.FormatAvgDownSpeed(unit).size() + info.FormatAvgUpSpeed(unit).size();
        total += info.FormatCurDownSpeed(unit).size() + info.FormatCurUpSpeed(unit).size();
        total += info.FormatMinDownSpeed(unit).size() + info.FormatMinUpSpeed(unit).size();
        total += info.FormatMaxDownSpeed(unit).size() + info.FormatMaxUpSpeed(unit).size();
    }
    for (bool withSeconds : {false, true}) {
        total += info.FormatConnectionDuration(withSeconds).size();
        total += info.FormatStatsDuration(withSeconds).size();
    }
    total += info.FormatUptime().size() + info.FormatStatus().size() + info.FormatAddress().size();
    total += info.FormatNetworkLoad().size() + info.FormatProcessorLoad().size();
    total += info.FormatDownRate().size() + info.FormatUpRate().size();
    total += info.FormatBytesDown().size() + info.FormatBytesUp().size();
    if (total == 0)
        std::abort(); // every form has at least the placeholder
}

// Every field of two records (doubles compared exactly: an untouched record is bit for bit the
// same).
bool SameRecord(const CRouterInfo& a, const CRouterInfo& b)
{
    return a.statsDuration == b.statsDuration && a.avgDownSpeed == b.avgDownSpeed &&
           a.avgUpSpeed == b.avgUpSpeed && a.connectionDuration == b.connectionDuration &&
           a.downRate == b.downRate && a.upRate == b.upRate && a.connected == b.connected &&
           a.curDownSpeed == b.curDownSpeed && a.curUpSpeed == b.curUpSpeed &&
           a.bytesDown == b.bytesDown && a.bytesUp == b.bytesUp && a.ipAddress == b.ipAddress &&
           a.statusMessage == b.statusMessage && a.statsValid == b.statsValid &&
           a.maxDownSpeed == b.maxDownSpeed && a.maxUpSpeed == b.maxUpSpeed &&
           a.minDownSpeed == b.minDownSpeed && a.minUpSpeed == b.minUpSpeed &&
           a.networkLoad == b.networkLoad && a.processorLoad == b.processorLoad &&
           a.uptime == b.uptime;
}

// The main window's restart limits, at their extremes.
void CheckLimits(const CRouterInfo& info)
{
    for (std::int32_t limit : {0, 1, std::numeric_limits<std::int32_t>::max()}) {
        static_cast<void>(info.HoursExceeded(limit));
        static_cast<void>(info.MegabytesExceeded(limit));
    }
    std::time_t start = 0;
    std::time_t now = 0;
    info.GetStartTime(start, now);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRouterModels models;
    CRouterDriver* driver = models.CreateDriver(CORVALINK_FUZZ_MODEL);

    CScriptedSocket router;
    ScriptFuzzRouter(router, data, size);
    driver->Attach(&router);
    if (!driver->ReadBanner() || !driver->Login("admin", "secret") || !driver->EnterCommandMode())
        return 0;

    CRouterInfo info;
    CCountingListener listener;
    info.SetListener(&listener);
    for (int poll = 0; poll < kPolls; ++poll) {
        const int updatedBefore = listener.updated;
        const CRouterInfo before = info;
        const bool read = driver->ReadRouterInfo(info);
        // A poll that succeeds reports its readings exactly once; one that fails reports none
        // and leaves the record as it was.
        if (listener.updated - updatedBefore != (read ? 1 : 0) ||
            (!read && !SameRecord(before, info)))
            std::abort();
        FormatEverything(info);
        CheckLimits(info);
        if (!read)
            break;
    }
    driver->RestartRouter();
    return 0;
}
