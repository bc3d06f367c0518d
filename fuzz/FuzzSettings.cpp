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

// Whether every value of a loaded record passes its field's check; extras included, since an
// extra that fails its check takes its default.
bool PassesTheChecks(const SSettingsValues& values)
{
    for (const CSettings::SField& field : CSettings::Fields()) {
        if (!field.Accepts(values))
            return false;
    }
    return true;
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
        if (loaded.GetValues() != defaults.GetValues())
            std::abort();
        return 0;
    }
    if (!result)
        std::abort(); // only a complete, valid file ends the need for the setup
    // A complete file holds values within their limits.
    if (!PassesTheChecks(loaded.GetValues()))
        std::abort();

    // Written anew by a fresh record and read back, every value is the same.
    CSettings written(CFuzzFolder::File(second));
    written.Update(loaded.GetValues());
    if (!written.IsDirty())
        return 0; // the file holds only the defaults, which a save does not write
    if (!written.Save())
        std::abort();
    CSettings reread(CFuzzFolder::File(second));
    // The values the user sees and the session uses; the scrambled form may differ after a save.
    if (!reread.Load() || reread.GetValues() != loaded.GetValues())
        std::abort();
    return 0;
}
