// Loading the settings record from a fuzzed settings file; what loads must survive a save and a
// second load unchanged.
#include "fuzz/FuzzFolder.h"
#include "settings/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr char kIni[] = "Corvalink.ini";
constexpr char kTmp[] = "Corvalink.tmp";
constexpr char kOld[] = "Corvalink.old";

// The values the user sees and the session uses; the scrambled form may differ after a save.
bool SameValues(const CSettings& a, const CSettings& b)
{
    return a.GetAlwaysOnTop() == b.GetAlwaysOnTop() && a.GetAutoLoad() == b.GetAutoLoad() &&
           a.GetHourLimit() == b.GetHourLimit() &&
           a.GetMaintainHistory() == b.GetMaintainHistory() &&
           a.GetMegabyteLimit() == b.GetMegabyteLimit() &&
           a.GetTimerInterval() == b.GetTimerInterval() && a.GetAddress() == b.GetAddress() &&
           a.GetModel() == b.GetModel() && a.GetPassword() == b.GetPassword() &&
           a.GetRouterRestartHour() == b.GetRouterRestartHour() &&
           a.GetRouterRestartMegabyte() == b.GetRouterRestartMegabyte() &&
           a.GetUsername() == b.GetUsername() &&
           a.GetShowKilobitsPerSecond() == b.GetShowKilobitsPerSecond() &&
           a.GetShowSystemTrayIcon() == b.GetShowSystemTrayIcon();
}

void CopyValues(const CSettings& from, CSettings& to)
{
    to.Update(from.GetAlwaysOnTop(), from.GetAutoLoad(), from.GetHourLimit(),
              from.GetMaintainHistory(), from.GetMegabyteLimit(), from.GetTimerInterval(),
              from.GetAddress(), from.GetModel(), from.GetPassword(), from.GetRouterRestartHour(),
              from.GetRouterRestartMegabyte(), from.GetUsername(), from.GetShowKilobitsPerSecond(),
              from.GetShowSystemTrayIcon());
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string first = CFuzzFolder::Subfolder("first");
    static const std::string second = CFuzzFolder::Subfolder("second");
    for (const std::string& folder : {first, second})
        CFuzzFolder::Remove({folder + kIni, folder + kTmp, folder + kOld});
    CFuzzFolder::Write(first + kIni, std::string(reinterpret_cast<const char*>(data), size));

    CSettings loaded(CFuzzFolder::File(first));
    const bool result = loaded.Load();
    const CSettings defaults(CFuzzFolder::File(first));
    // A file that did not load complete leaves every value at its default.
    if (loaded.TakeNeedsSetup(false)) {
        if (!SameValues(loaded, defaults))
            std::abort();
        return 0;
    }
    if (!result)
        std::abort(); // only a complete, valid file ends the need for the setup
    // A complete file holds values within their limits.
    if (loaded.GetModel().empty() || loaded.GetAddress().empty() ||
        !InRange(loaded.GetTimerInterval(), 1, 60) || !InRange(loaded.GetHourLimit(), 1, 600) ||
        !InRange(loaded.GetMegabyteLimit(), 100, 10000))
        std::abort();

    // Written anew by a fresh record and read back, every value is the same.
    CSettings written(CFuzzFolder::File(second));
    CopyValues(loaded, written);
    if (!written.IsDirty())
        return 0; // the file holds only the defaults, which a save does not write
    if (!written.Save())
        std::abort();
    CSettings reread(CFuzzFolder::File(second));
    if (!reread.Load() || !SameValues(loaded, reread))
        std::abort();
    return 0;
}
