// The settings file reader over a fuzzed file, with the calls of the input's choosing, after
// whatever an interrupted replacement left behind.
#include "fuzz/FuzzFolder.h"
#include "fuzz/FuzzInput.h"
#include "platform/FileException.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "settings/ProfileFile.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

using namespace strings;

constexpr unsigned kSections[] = {IDS_SECTION_HEADER, IDS_SECTION_ROUTER, IDS_SECTION_CONFIGURATION,
                                  IDS_SECTION_OPTIONS};
constexpr unsigned kKeys[] = {IDS_KEY_FILE_FORMAT_VERSION,
                              IDS_KEY_MODEL,
                              IDS_KEY_ADDRESS,
                              IDS_KEY_PASSWORD,
                              IDS_KEY_USERNAME,
                              IDS_KEY_TIMER_INTERVAL,
                              IDS_KEY_MAINTAIN_HISTORY,
                              IDS_KEY_ROUTER_RESTART,
                              IDS_KEY_MEGABYTE_LIMIT,
                              IDS_KEY_AUTO_LOAD,
                              IDS_KEY_SHOW_TRAY_ICON,
                              IDS_KEY_ALWAYS_ON_TOP,
                              IDS_KEY_ROUTER_RESTART_HOUR,
                              IDS_KEY_ROUTER_RESTART_MEGABYTE,
                              IDS_KEY_HOUR_LIMIT,
                              IDS_KEY_SHOW_KILOBITS};
constexpr std::size_t kMaxCalls = 24;
constexpr char kBase[] = "Corvalink";

// Which files lie in the folder when the reader opens it.
enum Layout : unsigned
{
    ContentIsIni = 1, // the fuzzed text is ".ini" (else ".tmp")
    OldPresent = 2,   // a ".old" from an interrupted replacement
    OtherPresent = 4, // the other of ".ini" and ".tmp", with a small valid text
};

constexpr char kSmallFile[] = "[Corvalink]\r\nFileFormatVersion = 4\r\n[Corvalink]";

std::string Name(const char* extension)
{
    return std::string(kBase) + extension;
}

void Call(CProfileFile& file, unsigned choice)
{
    const unsigned kind = choice % 3;
    const unsigned index = choice / 3;
    switch (kind) {
    case 0:
        static_cast<void>(file.GetString(kKeys[index % std::size(kKeys)]));
        break;
    case 1:
        static_cast<void>(file.GetInt(kKeys[index % std::size(kKeys)]));
        break;
    default:
        file.EnterSection(kSections[index % std::size(kSections)]);
        break;
    }
}

// What the repair in Open must have done.
void CheckRepair(bool ini, bool old, bool tmp)
{
    const bool iniNow = CFuzzFolder::Exists(Name(".ini"));
    const bool oldNow = CFuzzFolder::Exists(Name(".old"));
    const bool tmpNow = CFuzzFolder::Exists(Name(".tmp"));
    if (ini && old && !tmp && (!iniNow || oldNow))
        std::abort();
    if (!ini && old && tmp && (!iniNow || oldNow || tmpNow))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzInput input(data, size);
    const unsigned layout = input.Byte();
    std::string calls = input.Bytes(input.Byte() % kMaxCalls);
    const std::string content = input.Rest();

    CFuzzFolder::Remove({Name(".ini"), Name(".tmp"), Name(".old")});
    const bool ini = (layout & ContentIsIni) != 0 || (layout & OtherPresent) != 0;
    const bool tmp = (layout & ContentIsIni) == 0 || (layout & OtherPresent) != 0;
    const bool old = (layout & OldPresent) != 0;
    if (ini)
        CFuzzFolder::Write(Name(".ini"), (layout & ContentIsIni) != 0 ? content : kSmallFile);
    if (tmp)
        CFuzzFolder::Write(Name(".tmp"), (layout & ContentIsIni) == 0 ? content : kSmallFile);
    if (old)
        CFuzzFolder::Write(Name(".old"), kSmallFile);

    CProfileFile file(CFuzzFolder::File(kBase), IDS_SECTION_HEADER, true);
    try {
        file.Open();
    } catch (const CFileException&) {
        return 0;
    }
    CheckRepair(ini, old, tmp);
    for (char choice : calls) {
        try {
            Call(file, static_cast<unsigned char>(choice));
        } catch (const CFileException&) {
            // A missing key or section, a bad number: the reader stays usable.
        } catch (const CResourceException&) {
            std::abort(); // every id used here has a text
        }
    }
    file.CloseRead();
    return 0;
}
