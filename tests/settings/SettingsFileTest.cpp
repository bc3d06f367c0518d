/*
 * Checks what a settings record reads from and leaves on disk: the exact text of each format
 * version, files damaged or out of range, files held by another program, and saves that fail or
 * are killed part way. Expected files are built apart from the code under test: Stored() gives the
 * values, LinesOf() turns them into the keys of a version, With() and Without() spoil a key, and
 * TextOf() renders the lines as Save lays them out. The text is written into a temporary folder,
 * and a record on that folder loads or saves it. Tests then compare the return value, the values,
 * the dirty flag, the need for setup and the bytes left behind.
 */
#include "platform/LockedFile.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"
#include "tests/settings/SettingsValuesPrinter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HostileEntry.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace strings;

namespace {

// Settings unlike the defaults in every field, as a file of each format version holds them.
SSettingsValues Stored()
{
    // The extras are left out here and so stay at their defaults. A comparison with Stored()
    // therefore also checks that a load gave default extras.
    return {.alwaysOnTop = 1,
            .autoLoad = 0,
            .hourLimit = 24,
            .maintainHistory = 0,
            .megabyteLimit = 500,
            .timerInterval = 15,
            .address = "192.168.1.254:2323",
            .model = "SAR715-PV-W",
            .password = "p@ss word",
            .routerRestartHour = 1,
            .routerRestartMegabyte = 1,
            .username = "admin user",
            .showKilobitsPerSecond = 1,
            .showSystemTrayIcon = 0};
}

// A key line of a file being built: section, key, value.
struct SLine
{
    std::string section;
    std::string key;
    std::string value;
};

// The key lines of a file of `version` holding Stored(), in the order the version has them.
std::vector<SLine> LinesOf(int version)
{
    // This list and the layout in TextOf must follow Save exactly, since tests compare whole files
    // byte for byte. A new key needs its line at the place where Save writes it, under the version
    // that brought it.
    const SSettingsValues v = Stored();
    const auto number = [](int value) { return std::to_string(value); };
    std::vector<SLine> lines = {
        {"Corvalink", "FileFormatVersion", number(version)},
        {"Router Information", "Model", v.model},
        {"Router Information", "Address", v.address},
        {"Router Information", "Password", CSettings::ScramblePassword(v.password)},
        {"Router Information", "Username", v.username},
        {"Configuration", "CorvalinkTimerInterval", number(v.timerInterval)},
        {"Options", "AutoLoad", number(v.autoLoad)},
        {"Options", "MaintainHistory", number(v.maintainHistory)},
    };
    if (version >= 2)
        lines.push_back({"Options", "AlwaysOnTop", number(v.alwaysOnTop)});
    // Versions 1 and 2 have one key, RouterRestart, which loads into routerRestartMegabyte. From
    // version 3 on there is a key for the hours and one for the megabytes, with HourLimit between
    // them.
    if (version >= 3) {
        lines.push_back({"Options", "RouterRestartHour", number(v.routerRestartHour)});
        lines.push_back({"Options", "HourLimit", number(v.hourLimit)});
        lines.push_back({"Options", "RouterRestartMegabyte", number(v.routerRestartMegabyte)});
    } else {
        lines.push_back({"Options", "RouterRestart", number(v.routerRestartMegabyte)});
    }
    lines.push_back({"Options", "MegabyteLimit", number(v.megabyteLimit)});
    if (version >= 4)
        lines.push_back({"Options", "ShowKilobitsPerSecond", number(v.showKilobitsPerSecond)});
    lines.push_back({"Options", "ShowSystemTrayIcon", number(v.showSystemTrayIcon)});
    return lines;
}

// The file text in the layout that Save writes; the header comes first even without keys.
std::string TextOf(const std::vector<SLine>& lines)
{
    // Starting with the header section already open is what makes an empty list give
    // "[Corvalink]", a line end and "[Corvalink]".
    std::string open = "Corvalink";
    std::string text = "[" + open + "]\r\n";
    for (const SLine& line : lines) {
        if (line.section != open) {
            // A section ends with a repeat of its own name in brackets, then an empty line before
            // the next one opens. The markers come from changes of section between neighbouring
            // lines, so the lines of a section must stand together or it would be written twice.
            text += "[" + open + "]\r\n\r\n";
            open = line.section;
            text += "[" + open + "]\r\n";
        }
        text += line.key + " = " + line.value + "\r\n";
    }
    // The last closing marker has no line end, so text added behind it has to bring its own.
    return text + "[" + open + "]";
}

// Works on a copy and replaces the value of each line with that key, whatever its section. A key
// that is not in the list changes nothing and raises no error, so a misspelt key would leave a
// good file where a bad one was meant.
std::vector<SLine> With(std::vector<SLine> lines, const std::string& key, const std::string& value)
{
    for (SLine& line : lines) {
        if (line.key == key)
            line.value = value;
    }
    return lines;
}

// Matches the whole key: removing "RouterRestart" leaves "RouterRestartHour" alone. As in With, an
// unknown key goes unnoticed.
std::vector<SLine> Without(std::vector<SLine> lines, const std::string& key)
{
    std::erase_if(lines, [&](const SLine& line) { return line.key == key; });
    return lines;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder, a record
// that has loaded nothing and a pause count of 0.
class SettingsFileTest : public ::testing::Test
{
protected:
    std::string Ini() const { return dir.File("Corvalink.ini"); }
    std::string Tmp() const { return dir.File("Corvalink.tmp"); }
    std::string Old() const { return dir.File("Corvalink.old"); }
    void WriteIni(const std::vector<SLine>& lines) { CTempDir::WriteFile(Ini(), TextOf(lines)); }

    // A record that holds values unlike the defaults, so that a reset shows.
    void MakeNotDefault(CSettings& settings)
    {
        // The fields not named take their defaults, so this hands Update a full set of values in
        // which hourLimit and model stand out. It also leaves the record with a change to save,
        // which tests rely on when Save has to reach the disk.
        settings.Update({.hourLimit = 5, .model = "changed"});
    }

    // Retries in steps of 1 ms for at most `total` ms, each pause counted and handed to
    // `onPause` (with the pause's number, from 1) instead of a real wait.
    void CountPauses(CSettings& record, int total, std::function<void(int)> onPause = nullptr)
    {
        // The function given to the clock holds `this` and a copy of `onPause`, so the fixture and
        // whatever `onPause` refers to must outlive the record's loads and saves. With steps of 1
        // ms, a total of 50 gives 50 pauses before the record gives up.
        record.SetSharingWait({std::chrono::milliseconds(total), std::chrono::milliseconds(1)},
                              CClock([this, onPause](std::chrono::milliseconds) {
                                  // Counted before the call, so the first pause is handed over as
                                  // 1.
                                  ++pauses;
                                  // Calling an empty std::function throws, and the default
                                  // argument makes an empty one.
                                  if (onPause)
                                      onPause(pauses);
                                  return std::chrono::milliseconds(0);
                              }));
    }

    // Must stay declared before `settings`: members are built in the order of declaration, and the
    // record takes its path from the folder.
    CTempDir dir;
    CSettings settings{dir.Path()};
    // Grows over all loads and saves that use CountPauses; a test that measures more than one has
    // to set it back to 0 between them.
    int pauses = 0;
};

// Load returns true without a file, so its result alone does not tell that settings were read.
// TakeNeedsSetup is what tells a missing file from a loaded one.
TEST_F(SettingsFileTest, NoFileKeepsTheDefaultsAndTheSetup)
{
    EXPECT_TRUE(settings.Load());
    EXPECT_EQ(settings.GetValues(), SSettingsValues{});
    EXPECT_TRUE(settings.TakeNeedsSetup(false));
    EXPECT_FALSE(settings.IsDirty());
}

// The extras are at their defaults here, so the expected text has no section for them. A second
// record then reads the file back, which shows that the text is not just as expected but loads to
// the same values without a rewrite.
TEST_F(SettingsFileTest, SaveWritesTheCurrentFormatExactly)
{
    settings.Update(Stored());
    ASSERT_TRUE(settings.Save());
    EXPECT_FALSE(settings.IsDirty());
    EXPECT_EQ(CTempDir::ReadFile(Ini()), TextOf(LinesOf(4)));
    const std::string text = CTempDir::ReadFile(Ini());
    // Version 4 has 15 key lines in 4 sections. With 8 section markers and 3 empty lines between
    // the sections that makes 26 lines, and the last marker ends without a line feed, hence 25.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25) << "26 lines, the last without end";
    EXPECT_FALSE(CTempDir::Exists(Tmp()));

    CSettings loaded(dir.Path());
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.GetValues(), Stored());
    EXPECT_FALSE(loaded.TakeNeedsSetup(false));
    EXPECT_FALSE(loaded.IsDirty());
}

// The file that is replaced starts out readable by everyone, so the test would notice if a save
// kept the old mode.
TEST_F(SettingsFileTest, TheFileIsReadableAndWritableByItsOwnerOnly)
{
    CTempDir::WriteFile(Ini(), "[Corvalink]\r\n[Corvalink]");
    ASSERT_EQ(chmod(Ini().c_str(), 0644), 0);
    settings.Update(Stored());
    ASSERT_TRUE(settings.Save());
    // The word struct is needed, because the function stat hides the type of the same name.
    struct stat info
    {
    };
    ASSERT_EQ(stat(Ini().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// After the load the file is swapped for a text that no save would write. If Save wrote although
// nothing had changed, the marker would be gone.
TEST_F(SettingsFileTest, SaveWithoutChangesTouchesNoFile)
{
    WriteIni(LinesOf(4));
    ASSERT_TRUE(settings.Load());
    CTempDir::WriteFile(Ini(), "marker");
    EXPECT_TRUE(settings.Save());
    EXPECT_EQ(CTempDir::ReadFile(Ini()), "marker");
    EXPECT_FALSE(CTempDir::Exists(Tmp()));
}

// What a file of each version loads as: the keys it lacks keep the defaults.
SSettingsValues LoadedFrom(int version)
{
    // Starts from the full set and puts back what the version has no key for. Version 2, for
    // example, keeps alwaysOnTop at 1 but has default values for routerRestartHour, hourLimit and
    // showKilobitsPerSecond. routerRestartMegabyte is not reset, since the old RouterRestart key
    // fills it.
    SSettingsValues v = Stored();
    const SSettingsValues defaults;
    if (version < 2)
        v.alwaysOnTop = defaults.alwaysOnTop;
    if (version < 3) {
        v.routerRestartHour = defaults.routerRestartHour;
        v.hourLimit = defaults.hourLimit;
    }
    if (version < 4)
        v.showKilobitsPerSecond = defaults.showKilobitsPerSecond;
    return v;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class FormatVersionTest : public SettingsFileTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(FormatVersionTest, LoadsItsKeysAndSavesAsTheCurrentFormat)
{
    const int version = GetParam();
    WriteIni(LinesOf(version));
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.GetValues(), LoadedFrom(version));
    EXPECT_FALSE(settings.TakeNeedsSetup(false));
    EXPECT_EQ(settings.IsDirty(), version < 4) << "an older file is rewritten";
    // Loading an older file makes the record dirty but does not count as a change here: the two
    // flags answer different questions.
    EXPECT_FALSE(settings.IsChanged(0x1F));

    ASSERT_TRUE(settings.Save());
    // A rewritten file has all version 4 keys, with defaults for those the older version lacked.
    // For the keys it did have, With() puts in the value that is already there. A version 4 file
    // is not dirty, so the comparison then shows that Save left it as it was.
    SSettingsValues expected = LoadedFrom(version);
    std::vector<SLine> lines = LinesOf(4);
    lines = With(lines, "AlwaysOnTop", std::to_string(expected.alwaysOnTop));
    lines = With(lines, "RouterRestartHour", std::to_string(expected.routerRestartHour));
    lines = With(lines, "HourLimit", std::to_string(expected.hourLimit));
    lines = With(lines, "ShowKilobitsPerSecond", std::to_string(expected.showKilobitsPerSecond));
    EXPECT_EQ(CTempDir::ReadFile(Ini()), TextOf(lines));
}

INSTANTIATE_TEST_SUITE_P(Versions, FormatVersionTest, ::testing::Values(1, 2, 3, 4));

// What a file that fails to load leaves.
enum class EOutcome
{
    NoSettings, // true: read as no file at all, the record unchanged
    Unreadable, // false: the file could not be opened, the record unchanged
    Rejected,   // false: the file was read, every stored setting is back at its default
};

// `text` is a function, so the long texts, one of them with a line of 8 MiB, are built when their
// test runs and not while the cases are registered.
struct SBadFileCase
{
    const char* name;
    std::function<std::string()> text;
    EOutcome outcome;
};

class BadFileTest : public SettingsFileTest, public ::testing::WithParamInterface<SBadFileCase>
{
};

// The record holds values unlike the defaults beforehand, because a reset to defaults could not be
// seen in a fresh one. All outcomes ask for setup and leave the dirty flag as it was; they differ
// in Load's result and in whether the values are reset.
TEST_P(BadFileTest, LoadsNothing)
{
    MakeNotDefault(settings);
    const SSettingsValues before = settings.GetValues();
    const bool wasDirty = settings.IsDirty();
    CTempDir::WriteFile(Ini(), GetParam().text());
    const EOutcome outcome = GetParam().outcome;
    EXPECT_EQ(settings.Load(), outcome == EOutcome::NoSettings);
    // Here a result of true goes with values left alone, while a rejected file gives false and
    // default values.
    EXPECT_EQ(settings.GetValues(), outcome == EOutcome::Rejected ? SSettingsValues{} : before);
    EXPECT_TRUE(settings.TakeNeedsSetup(false));
    EXPECT_EQ(settings.IsDirty(), wasDirty);
}

std::string Text(const std::vector<SLine>& lines)
{
    return TextOf(lines);
}

// The same seed gives the same bytes on each run, so a failure can be repeated. Without brackets
// the bytes cannot form a section marker.
std::string RandomBytes(unsigned seed, std::size_t size, bool withBrackets)
{
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        const char byte = static_cast<char>(random() & 0xFF);
        // Dropped brackets do not count towards the size: the loop goes on until `size` bytes have
        // been kept.
        if (withBrackets || (byte != '[' && byte != ']'))
            bytes += byte;
    }
    return bytes;
}

// The dividing line is the closed header section. The first three texts do not have one and count
// as no settings; the others do and are rejected for what is wrong with them. Range cases sit one
// step outside the limits, such as 0 and 61 for the interval. The version 4294967300 is 2^32 + 4,
// which would pass as version 4 if it were cut to 32 bits, and "+1" shows that a sign is refused
// even when the number would fit.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        SBadFileCase{"Empty", [] { return std::string(); }, EOutcome::NoSettings},
        SBadFileCase{"HeaderNotClosed", [] { return std::string("[Corvalink]\r\nFileFormat"); },
                     EOutcome::NoSettings},
        SBadFileCase{"BinaryWithoutBrackets", [] { return RandomBytes(1, 100000, false); },
                     EOutcome::NoSettings},
        SBadFileCase{
            "BinaryWithBrackets",
            [] { return "[Corvalink]\n" + RandomBytes(2, 100000, true) + "\n[Corvalink]"; },
            EOutcome::Rejected},
        // A file above the size limit is damaged, whatever it holds.
        SBadFileCase{"HugeLine",
                     [] { return "[Corvalink]\n" + std::string(8 << 20, 'x') + "\n[Corvalink]"; },
                     EOutcome::Rejected},
        SBadFileCase{"CompleteButLargerThanTheLimit",
                     [] {
                         std::string text = Text(LinesOf(4));
                         // The file exceeds the limit by the length of its own text. What follows
                         // the line feeds is a complete version 4 file, so the size is what the
                         // case puts to the test.
                         text.insert(0, CProfileFile::kMaxFileSize, '\n');
                         return text;
                     },
                     EOutcome::Rejected},
        SBadFileCase{"VersionZero", [] { return Text(With(LinesOf(4), "FileFormatVersion", "0")); },
                     EOutcome::Rejected},
        SBadFileCase{"VersionFive", [] { return Text(With(LinesOf(4), "FileFormatVersion", "5")); },
                     EOutcome::Rejected},
        SBadFileCase{"VersionNotANumber",
                     [] { return Text(With(LinesOf(4), "FileFormatVersion", "four")); },
                     EOutcome::Rejected},
        SBadFileCase{"VersionMissing",
                     [] { return Text(Without(LinesOf(4), "FileFormatVersion")); },
                     EOutcome::Rejected},
        SBadFileCase{"VersionTooLong",
                     [] { return Text(With(LinesOf(4), "FileFormatVersion", "4294967300")); },
                     EOutcome::Rejected},
        SBadFileCase{"NumberWithSign", [] { return Text(With(LinesOf(4), "AutoLoad", "+1")); },
                     EOutcome::Rejected},
        SBadFileCase{"EmptyModel", [] { return Text(With(LinesOf(4), "Model", "")); },
                     EOutcome::Rejected},
        SBadFileCase{"EmptyAddress", [] { return Text(With(LinesOf(4), "Address", "")); },
                     EOutcome::Rejected},
        SBadFileCase{"IntervalZero",
                     [] { return Text(With(LinesOf(4), "CorvalinkTimerInterval", "0")); },
                     EOutcome::Rejected},
        SBadFileCase{"IntervalSixtyOne",
                     [] { return Text(With(LinesOf(4), "CorvalinkTimerInterval", "61")); },
                     EOutcome::Rejected},
        SBadFileCase{"HourLimitZero", [] { return Text(With(LinesOf(4), "HourLimit", "0")); },
                     EOutcome::Rejected},
        SBadFileCase{"HourLimit601", [] { return Text(With(LinesOf(4), "HourLimit", "601")); },
                     EOutcome::Rejected},
        SBadFileCase{"MegabyteLimit99",
                     [] { return Text(With(LinesOf(4), "MegabyteLimit", "99")); },
                     EOutcome::Rejected},
        SBadFileCase{"MegabyteLimit10001",
                     [] { return Text(With(LinesOf(4), "MegabyteLimit", "10001")); },
                     EOutcome::Rejected},
        SBadFileCase{"OldFormatOutOfRange",
                     [] { return Text(With(LinesOf(1), "CorvalinkTimerInterval", "0")); },
                     EOutcome::Rejected},
        SBadFileCase{"OldFormatWithoutItsRestartKey",
                     [] { return Text(Without(LinesOf(2), "RouterRestart")); }, EOutcome::Rejected},
        SBadFileCase{"SectionMissing",
                     [] {
                         std::vector<SLine> lines = LinesOf(4);
                         // Configuration has a single key, and TextOf writes markers just for
                         // sections that have lines. Removing that key takes both markers with it.
                         std::erase_if(lines,
                                       [](const SLine& l) { return l.section == "Configuration"; });
                         return Text(lines);
                     },
                     EOutcome::Rejected}),
    [](const auto& test) { return std::string(test.param.name); });

// Covers 10, 11, 13 and 14 keys for versions 1 to 4, 48 files in all. Each file gets its own
// record, so defaults left by one failed load cannot hide a fault in the next.
TEST_F(SettingsFileTest, EveryMissingKeyFailsTheLoad)
{
    for (int version = 1; version <= 4; ++version) {
        for (const SLine& line : LinesOf(version)) {
            // The version decides which keys are expected; its absence is a case of BadFileTest.
            if (line.key == "FileFormatVersion")
                continue;
            CSettings fresh(dir.Path());
            WriteIni(Without(LinesOf(version), line.key));
            EXPECT_FALSE(fresh.Load()) << "version " << version << " without " << line.key;
            EXPECT_EQ(fresh.GetValues(), SSettingsValues{});
            EXPECT_TRUE(fresh.TakeNeedsSetup(false));
        }
    }
}

// The extras unlike their defaults, as the section "Extras" holds them.
std::vector<SLine> ExtrasLines()
{
    // The values must agree with StoredWithExtras and the order with the one Save uses, since the
    // saved file is compared as a whole. A new extra has to be added in both places.
    return {{"Extras", "SamplesLog", "0"},
            {"Extras", "SamplesDaysKept", "90"},
            {"Extras", "MonthlyAllowanceGB", "250"},
            {"Extras", "BillingDay", "15"},
            {"Extras", "Notifications", "0"},
            {"Extras", "AutoReconnect", "0"},
            {"Extras", "GraphLeft", "40"},
            {"Extras", "GraphTop", "30"},
            {"Extras", "GraphWidth", "640"},
            {"Extras", "GraphHeight", "480"},
            {"Extras", "GraphSpan", "2"}};
}

SSettingsValues StoredWithExtras()
{
    SSettingsValues v = Stored();
    v.samplesLog = 0;
    v.samplesDaysKept = 90;
    v.monthlyAllowanceGB = 250;
    v.billingDay = 15;
    v.notifications = 0;
    v.autoReconnect = 0;
    v.graphLeft = 40;
    v.graphTop = 30;
    v.graphWidth = 640;
    v.graphHeight = 480;
    v.graphSpan = 2;
    return v;
}

// Appending keeps the extras behind the Options section, where Save puts them.
std::vector<SLine> Joined(std::vector<SLine> lines, const std::vector<SLine>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

TEST_F(SettingsFileTest, ExtrasAreSavedInTheirOwnSectionAfterTheOthers)
{
    settings.Update(StoredWithExtras());
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(CTempDir::ReadFile(Ini()), TextOf(Joined(LinesOf(4), ExtrasLines())));

    CSettings loaded(dir.Path());
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.GetValues(), StoredWithExtras());
    EXPECT_FALSE(loaded.IsDirty());
}

// The first save puts the section into the file, so the second has something to remove. With
// default extras a file looks the same as a plain version 4 file.
TEST_F(SettingsFileTest, ExtrasBackAtTheirDefaultsLeaveTheirSectionOut)
{
    settings.Update(StoredWithExtras());
    ASSERT_TRUE(settings.Save());
    settings.Update(Stored());
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(CTempDir::ReadFile(Ini()), TextOf(LinesOf(4)));
}

struct SExtrasCase
{
    const char* name;
    std::function<std::string()> text;
    std::function<void(SSettingsValues&)> expect; // applied to Stored() with default extras
};

class ExtrasFileTest : public SettingsFileTest, public ::testing::WithParamInterface<SExtrasCase>
{
};

// Extras are the program's own: what a file lacks or holds wrong among them takes the default,
// the rest of the file still loads, and the file counts as unchanged, so it is not rewritten.
TEST_P(ExtrasFileTest, LoadWithTheDefaultsForWhatIsMissingOrWrong)
{
    // Built once and kept, because the last check compares the file with this very text.
    const std::string text = GetParam().text();
    CTempDir::WriteFile(Ini(), text);
    ASSERT_TRUE(settings.Load());
    SSettingsValues expected = Stored();
    GetParam().expect(expected);
    EXPECT_EQ(settings.GetValues(), expected);
    EXPECT_FALSE(settings.TakeNeedsSetup(false));
    EXPECT_FALSE(settings.IsDirty());
    // Save succeeds without writing, since the record is not dirty. Wrong values among the extras
    // therefore stay in the file until a real change is saved.
    EXPECT_TRUE(settings.Save());
    EXPECT_EQ(CTempDir::ReadFile(Ini()), text);
}

// The file of Stored() with a section "Extras" holding `values`.
std::string ExtrasWith(const std::map<std::string, std::string>& values)
{
    // The map hands out its keys in alphabetical order, not in the order Save writes them:
    // GraphSpan comes before SamplesDaysKept. These cases so also check that the order of the
    // extras does not matter to a load. An empty map would give no section at all.
    std::vector<SLine> lines = LinesOf(4);
    for (const auto& [key, value] : values)
        lines.push_back({"Extras", key, value});
    return TextOf(lines);
}

// The file of Stored() followed by `text`.
std::string Followed(const std::string& text)
{
    // The base text ends in "[Options]" without a line end, so `text` should start with one unless
    // it is meant to join that line.
    return TextOf(LinesOf(4)) + text;
}

INSTANTIATE_TEST_SUITE_P(
    Extras, ExtrasFileTest,
    ::testing::Values(
        SExtrasCase{"NoSection", [] { return TextOf(LinesOf(4)); }, [](SSettingsValues&) {}},
        SExtrasCase{"SomeKeysMissing",
                    [] {
                        // Two of the eleven extras are given; the other nine have to come out at
                        // their defaults.
                        return ExtrasWith({{"SamplesDaysKept", "7"}, {"GraphSpan", "1"}});
                    },
                    [](SSettingsValues& v) {
                        v.samplesDaysKept = 7;
                        v.graphSpan = 1;
                    }},
        SExtrasCase{"TheLimitsLoad",
                    [] {
                        // The highest values accepted. One more, as in 3651 days, 100001 GB or a
                        // span of 4, falls back to the default in the cases below.
                        return ExtrasWith({{"SamplesLog", "0"},
                                           {"SamplesDaysKept", "3650"},
                                           {"MonthlyAllowanceGB", "100000"},
                                           {"GraphSpan", "3"}});
                    },
                    [](SSettingsValues& v) {
                        v.samplesLog = 0;
                        v.samplesDaysKept = 3650;
                        v.monthlyAllowanceGB = 100000;
                        v.graphSpan = 3;
                    }},
        SExtrasCase{"TheLowLimitsLoad",
                    [] {
                        return ExtrasWith({{"SamplesDaysKept", "1"}, {"AutoReconnect", "0"}});
                    },
                    [](SSettingsValues& v) {
                        v.samplesDaysKept = 1;
                        v.autoReconnect = 0;
                    }},
        SExtrasCase{"OutOfRange",
                    [] {
                        // Extras are judged one by one: five values are out of range and take
                        // their defaults, while the width of 800 beside them is still used.
                        return ExtrasWith({{"SamplesLog", "2"},
                                           {"SamplesDaysKept", "0"},
                                           {"MonthlyAllowanceGB", "100001"},
                                           {"Notifications", "7"},
                                           {"GraphSpan", "4"},
                                           {"GraphWidth", "800"}});
                    },
                    [](SSettingsValues& v) { v.graphWidth = 800; }},
        SExtrasCase{"AboveTheHighLimit",
                    [] {
                        return ExtrasWith({{"SamplesDaysKept", "3651"}});
                    },
                    [](SSettingsValues&) {}},
        SExtrasCase{"NotNumbers",
                    [] {
                        // A word, a negative number and an empty value are each replaced by the
                        // default without spoiling the height of 300 next to them.
                        return ExtrasWith({{"AutoReconnect", "yes"},
                                           {"GraphLeft", "-5"},
                                           {"GraphTop", ""},
                                           {"GraphHeight", "300"}});
                    },
                    [](SSettingsValues& v) { v.graphHeight = 300; }},
        SExtrasCase{"SectionHoldsAnotherSectionsLine",
                    [] {
                        // A marker of another section inside Extras makes the whole section count
                        // as absent, so the 7 is not taken although its own line is well formed.
                        return Followed("\r\n\r\n[Extras]\r\nSamplesDaysKept = 7\r\n"
                                        "[Options]\r\n[Extras]");
                    },
                    [](SSettingsValues&) {}},
        SExtrasCase{"SectionNotClosed",
                    [] { return Followed("\r\n\r\n[Extras]\r\nSamplesDaysKept = 7\r\n"); },
                    [](SSettingsValues&) {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsFileTest, AFileWithoutExtrasLoadsTheirDefaultsOverWhatTheRecordHeld)
{
    // The three texts have no section, a section with a single key, and a section that opens but
    // does not close. The record holds other extras before each load, so values merely left in
    // place would show up as a difference from Stored().
    for (const std::string& text :
         {TextOf(LinesOf(4)), ExtrasWith({{"SamplesLog", "1"}}), Followed("\r\n\r\n[Extras]")}) {
        CSettings record(dir.Path());
        record.Update({.samplesLog = 0, .samplesDaysKept = 5, .graphSpan = 1});
        CTempDir::WriteFile(Ini(), text);
        ASSERT_TRUE(record.Load());
        EXPECT_EQ(record.GetValues(), Stored()) << text;
    }
}

// The leniency is confined to the extras. An hour limit of 0 still rejects the file, and the good
// extras are dropped with the rest.
TEST_F(SettingsFileTest, ExtrasDoNotRescueAFileThatFailsOtherwise)
{
    WriteIni(Joined(With(LinesOf(4), "HourLimit", "0"), ExtrasLines()));
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.GetValues(), SSettingsValues{});
    EXPECT_TRUE(settings.TakeNeedsSetup(false));
}

// Extras do not depend on the format version: a version 1 file may carry the section as well.
TEST_F(SettingsFileTest, AnOldFormatLoadsItsExtrasToo)
{
    WriteIni(Joined(LinesOf(1), ExtrasLines()));
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.GetValues().samplesDaysKept, 90);
    EXPECT_TRUE(settings.IsDirty()) << "rewritten in the current format";
}

// The counterpart to the range cases of BadFileTest, where the values one step outside these
// limits are rejected.
TEST_F(SettingsFileTest, TheLimitsThemselvesLoad)
{
    const std::map<std::string, std::vector<std::string>> limits = {
        {"CorvalinkTimerInterval", {"1", "60"}},
        {"HourLimit", {"1", "600"}},
        {"MegabyteLimit", {"100", "10000"}},
    };
    for (const auto& [key, values] : limits) {
        for (const std::string& value : values) {
            CSettings fresh(dir.Path());
            WriteIni(With(LinesOf(4), key, value));
            EXPECT_TRUE(fresh.Load()) << key << " = " << value;
        }
    }
}

// A version 1 file that loads makes the record dirty so that it gets rewritten. When the load
// fails the flag must stay off, or the next Save would replace the user's file with defaults.
TEST_F(SettingsFileTest, AFailedOldFormatLoadDoesNotOverwriteTheFile)
{
    const std::string text = Text(With(LinesOf(1), "MegabyteLimit", "5"));
    CTempDir::WriteFile(Ini(), text);
    EXPECT_FALSE(settings.Load());
    EXPECT_FALSE(settings.IsDirty());
    EXPECT_TRUE(settings.Save());
    EXPECT_EQ(CTempDir::ReadFile(Ini()), text);
}

TEST_F(SettingsFileTest, EveryCutOfAFileLoadsNothing)
{
    const std::string text = TextOf(LinesOf(4));
    // Finds the end of the closing header marker: 13 bytes for the opening line, 23 for the
    // version line and 11 for the marker give 47. A cut at 46 bytes counts as no file and loads as
    // true; a cut at 47 has a whole header but no settings and fails.
    const std::size_t headerEnd = text.find("\r\n\r\n");
    // Stops one byte short of the whole text, so the longest cut lacks just the final bracket and
    // still has to fail.
    for (std::size_t length = 0; length < text.size(); ++length) {
        CTempDir::WriteFile(Ini(), text.substr(0, length));
        CSettings cut(dir.Path());
        const bool result = cut.Load();
        // Until the header is complete the file counts as missing.
        const bool headerComplete = length >= headerEnd;
        ASSERT_EQ(result, !headerComplete) << "cut at " << length;
        ASSERT_EQ(cut.GetValues(), SSettingsValues{}) << "cut at " << length;
        ASSERT_TRUE(cut.TakeNeedsSetup(false)) << "cut at " << length;
    }
}

TEST_F(SettingsFileTest, BinaryBetweenTheSectionsIsIgnored)
{
    std::string text = TextOf(LinesOf(4));
    // No brackets in the junk, so it cannot open or close a section by chance.
    const std::string junk = "\r\n" + RandomBytes(3, 5000, false) + "\r\n";
    // The 2 skips the line end behind the closing Configuration marker. The junk goes between that
    // line and the empty line before Options, outside both sections.
    text.insert(text.find("\r\n\r\n[Options]") + 2, junk);
    CTempDir::WriteFile(Ini(), text);
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.GetValues(), Stored());
}

// A file that cannot be opened is treated differently from a damaged one: the load fails but the
// values stay as they were. The save fails as well, and the held file keeps its text.
TEST_F(SettingsFileTest, AFileThatAnotherProcessHoldsIsNotRead)
{
    WriteIni(LinesOf(4));
    MakeNotDefault(settings);
    CLockedFile other;
    other.Open(Ini(), CLockedFile::EAccess::Read, CLockedFile::EShare::None);
    CountPauses(settings, 5);
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.GetValues().model, "changed") << "fields untouched";
    EXPECT_FALSE(settings.Save());
    other.Close();
    EXPECT_EQ(CTempDir::ReadFile(Ini()), TextOf(LinesOf(4)));
}

TEST_F(SettingsFileTest, AFileHeldElsewhereIsTriedAgainUntilItIsFree)
{
    const struct
    {
        const char* name;
        CLockedFile::EShare share; // how the other program holds ".ini"
        bool save;
    } cases[] = {
        {"a load beside another program's probe", CLockedFile::EShare::None, false},
        {"a save beside another program's load", CLockedFile::EShare::Read, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(LinesOf(4));
        CSettings record(dir.Path());
        // A record without changes would return true from Save without going near the file, and no
        // pause would be counted.
        if (c.save)
            MakeNotDefault(record);
        CLockedFile other;
        other.Open(Ini(), CLockedFile::EAccess::Read, c.share);
        // The count still holds the pauses of the case before.
        pauses = 0;
        // The other holder lets go during the third pause, so the next try succeeds and the count
        // has to be exactly 3. The bound of 2000 leaves plenty of tries without any real waiting.
        CountPauses(record, 2000, [&](int pause) {
            if (pause == 3)
                other.Close();
        });
        EXPECT_TRUE(c.save ? record.Save() : record.Load());
        EXPECT_EQ(pauses, 3);
        // The tries that failed on the way must not leave an error behind once one has succeeded.
        EXPECT_EQ(record.LastError(), "");
        if (c.save) {
            EXPECT_FALSE(record.IsDirty());
            EXPECT_NE(CTempDir::ReadFile(Ini()).find("Model = changed"), std::string::npos);
        } else {
            EXPECT_EQ(record.GetValues(), Stored());
            EXPECT_FALSE(record.TakeNeedsSetup(false));
        }
    }
}

// Waits of 1 ms up to a total of 50 ms make 50 pauses, after which the load gives up and the error
// gives the path of the held file.
TEST_F(SettingsFileTest, AFileHeldForLongerThanTheBoundFailsNamingIt)
{
    WriteIni(LinesOf(4));
    CLockedFile other;
    other.Open(Ini(), CLockedFile::EAccess::Read, CLockedFile::EShare::None);
    CountPauses(settings, 50);
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(pauses, 50);
    EXPECT_EQ(settings.LastError(), "sharing violation: " + Ini());
}

TEST(SettingsSharingTest, TwoProgramsLoadingAndSavingAtOnceAlwaysSeeTheSettings)
{
    CTempDir dir;
    {
        // Writes the settings and lets go of the record before any thread starts, so a loader that
        // finds none has met a gap made by a save.
        CSettings first(dir.Path());
        first.Update(Stored());
        ASSERT_TRUE(first.Save());
    }
    std::atomic<bool> stop{false};
    std::atomic<int> noSettings{0};
    std::atomic<int> failedSaves{0};
    std::atomic<int> saves{0};
    constexpr int kRounds = 300;
    // The product's bound in shorter steps, so that the test takes less time.
    const CSettings::SSharingWait kShortSteps{std::chrono::milliseconds(2000),
                                              std::chrono::milliseconds(1)};
    // Two loaders as two monitors starting in one folder, and one saving as a third ends.
    const auto load = [&] {
        for (int round = 0; round < kRounds; ++round) {
            CSettings record(dir.Path());
            record.SetSharingWait(kShortSteps);
            const bool loaded = record.Load();
            // Load also returns true when there is no file. Without the second check, a moment in
            // which the settings have no file under their name would pass as a good load.
            if (!loaded || record.TakeNeedsSetup(false)) {
                ++noSettings;
                ADD_FAILURE() << (loaded ? "no settings" : record.LastError());
            }
            // Pauses of 500, 800 and 1100 microseconds in turn keep the loads from falling into
            // step with the saver.
            std::this_thread::sleep_for(std::chrono::microseconds(500 + 300 * (round % 3)));
        }
    };
    std::thread saver([&] {
        CSettings record(dir.Path());
        record.SetSharingWait(kShortSteps);
        SSettingsValues values = Stored();
        while (!stop) {
            // Switches between 24 and 25 so that each round has a real change; with equal values
            // Save would have nothing to write.
            values.hourLimit = values.hourLimit == 24 ? 25 : 24;
            record.Update(values);
            if (!record.Save()) {
                ++failedSaves;
                ADD_FAILURE() << record.LastError();
            }
            // Monitors save at their end, not back to back: a loader gets its turn.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++saves;
        }
    });
    std::thread firstLoader(load);
    std::thread secondLoader(load);
    // The loaders are joined before the flag is set, so the saver keeps running for as long as
    // anything loads.
    firstLoader.join();
    secondLoader.join();
    stop = true;
    saver.join();
    EXPECT_EQ(noSettings, 0);
    EXPECT_EQ(failedSaves, 0);
    // A loader sleeps at least 240 ms over its 300 rounds (800 microseconds on average), and the
    // saver pauses 2 ms per round. That leaves room for up to about 120 rounds, and more than 50
    // are required, so that the loads did not simply run alone.
    EXPECT_GT(saves, 50) << "the loads met saves";
}

TEST_F(SettingsFileTest, AnythingButAFileAtTheSettingsOrTheirSideFilesIsNamedAndLeftAlone)
{
    const char* victims[] = {"Corvalink.ini", "Corvalink.tmp", "Corvalink.old"};
    for (const char* victim : victims) {
        for (const SHostileKind& k : kHostileKinds) {
            SCOPED_TRACE(std::string(k.name) + " at " + victim);
            // A folder for each pairing, since a save may clear the entry away or replace the
            // settings.
            CTempDir folder;
            const std::string ini = folder.File("Corvalink.ini");
            const std::string path = folder.File(victim);
            const bool atIni = path == ini;
            // With a side file as the victim, good settings have to be present to show that they
            // still load beside it.
            if (!atIni)
                CTempDir::WriteFile(ini, TextOf(LinesOf(4)));
            const CHostileEntry entry(k.kind, path);
            CSettings record(folder.Path());
            CountPauses(record, 0);

            // The settings themselves may be a link to a file; a side file that is not one of
            // the program's files is none at all, and the settings load beside it.
            const bool refused = atIni && k.followedAs != nullptr;
            EXPECT_EQ(record.Load(), !refused);
            if (refused) {
                EXPECT_EQ(record.LastError(),
                          std::string(k.followedAs) + ", not a regular file: " + path);
            } else if (!atIni) {
                EXPECT_EQ(record.GetValues(), Stored());
                EXPECT_FALSE(record.TakeNeedsSetup(false));
            }
            EXPECT_TRUE(entry.StillThere()) << "the load changed nothing";

            // A save clears the name when it can; a folder it cannot clear, nor an entry that
            // stands where the settings are.
            record.Update({.address = "router", .model = "saved"});
            // A folder blocks the save at any of the three names. Other kinds block it just at the
            // settings' name, and there just when the load refused them too.
            const bool blocked = k.kind == EHostile::Folder || refused;
            EXPECT_EQ(record.Save(), !blocked);
            if (blocked) {
                // At the settings' name the error tells what the path leads to, at a side file's
                // name what the entry itself is.
                const char* seen = atIni ? k.followedAs : k.seenAs;
                EXPECT_EQ(record.LastError(), std::string(seen) + ", not a regular file: " + path);
                EXPECT_TRUE(entry.StillThere());
                if (!atIni) {
                    EXPECT_EQ(CTempDir::ReadFile(ini), TextOf(LinesOf(4)));
                }
            } else {
                EXPECT_NE(CTempDir::ReadFile(ini).find("Model = saved"), std::string::npos);
                struct stat info
                {
                };
                // lstat does not follow links, so a link still standing at the settings' name
                // would fail the check for a regular file.
                ASSERT_EQ(lstat(ini.c_str(), &info), 0);
                EXPECT_TRUE(S_ISREG(info.st_mode));
            }
            // Checked after both the load and the save, whatever their results: neither may write
            // through the entry to what lies behind it.
            EXPECT_TRUE(entry.VictimUntouched());
        }
    }
}

// "plain" is a file, so no path can go through it. That must be an error in Load, unlike a missing
// file, which counts as no settings and returns true. The failed save keeps the change marked as
// unsaved.
TEST_F(SettingsFileTest, AFolderPathThroughAFileFailsBothWays)
{
    CTempDir::WriteFile(dir.File("plain"), "x");
    CSettings nowhere(dir.File("plain") + "/");
    MakeNotDefault(nowhere);
    EXPECT_FALSE(nowhere.Load());
    EXPECT_FALSE(nowhere.Save());
    EXPECT_TRUE(nowhere.IsDirty());
}

TEST_F(SettingsFileTest, MissingTextsFailWithoutTouchingTheFile)
{
    WriteIni(LinesOf(4));
    MakeNotDefault(settings);
    {
        // Each missing text lives in a block of its own, so that it is back before the next one is
        // taken away.
        CStringTable::CScopedMissing missing(IDS_SETTINGS_FILE);
        EXPECT_FALSE(settings.Load());
        EXPECT_FALSE(settings.Save());
    }
    {
        CStringTable::CScopedMissing missing(IDS_SECTION_HEADER);
        EXPECT_FALSE(settings.Load());
    }
    // Failing for want of a text leaves the values alone, unlike a rejected file, which resets
    // them.
    EXPECT_EQ(settings.GetValues().model, "changed");
    {
        // A key without its text stops the writing: the new file is dropped.
        CStringTable::CScopedMissing missing(IDS_KEY_SHOW_TRAY_ICON);
        EXPECT_FALSE(settings.Save());
    }
    EXPECT_TRUE(settings.IsDirty());
    EXPECT_FALSE(CTempDir::Exists(Tmp()));
    EXPECT_EQ(CTempDir::ReadFile(Ini()), TextOf(LinesOf(4)));
}

TEST_F(SettingsFileTest, AFailedWriteDropsTheNewFileAndKeepsTheOld)
{
    WriteIni(LinesOf(4));
    settings.Update(SSettingsValues{});
    MakeNotDefault(settings);
    // The file size limit makes the writes fail part way, as a full disk does.
    const int code = RunInChild([&] {
        // By default this signal ends the process at the limit. Ignored, it lets the write return
        // an error that Save can handle.
        signal(SIGXFSZ, SIG_IGN);
        // 64 bytes is a little more than the header section with its closing marker, so the text
        // cannot fit and the write breaks off inside the file.
        const rlimit limit{64, 64};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
        return settings.Save() ? 1 : (settings.IsDirty() ? 0 : 2);
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(CTempDir::Exists(Tmp()));
    EXPECT_EQ(CTempDir::ReadFile(Ini()), TextOf(LinesOf(4)));
}

TEST_F(SettingsFileTest, AReadOnlyFolderMakesSaveFailAndKeepsTheOldFile)
{
    const std::string folder = dir.File("readonly/");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string ini = folder + "Corvalink.ini";
    CTempDir::WriteFile(ini, TextOf(LinesOf(4)));
    // The ordinary user in the child must be able to read the file, or the load before the save
    // would fail.
    ASSERT_EQ(chmod(ini.c_str(), 0644), 0);
    // Taken away after the file has been put in; the order matters when the test itself does not
    // run as root.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // Root writes into read-only folders: the save runs as an ordinary user instead.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    // Exit code 0 means that the save failed as it should and 1 that it went through. Codes 3 and
    // 4 show that the test did not get as far as the save: no change of user, or no load.
    const int code = RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return 3;
        CSettings readOnly(folder);
        if (!readOnly.Load())
            return 4;
        MakeNotDefault(readOnly);
        return readOnly.Save() ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(CTempDir::ReadFile(ini), TextOf(LinesOf(4)));
    EXPECT_FALSE(CTempDir::Exists(folder + "Corvalink.tmp"));
}

// Three settings that differ in every field.
std::vector<SSettingsValues> Generations()
{
    const SSettingsValues first{
        .address = "192.168.1.1", .model = "SAR703", .password = "first", .username = "admin"};
    const SSettingsValues second = Stored();
    // Switches hold values such as 2 or 8 here and must load unchanged, so these keys are not
    // limited to 0 and 1 as the extra SamplesLog is. The password holds bytes outside printable
    // text; its length of 8 is 2 such bytes, a space and 5 letters.
    const SSettingsValues third{.alwaysOnTop = 2,
                                .autoLoad = 3,
                                .hourLimit = 600,
                                .maintainHistory = 4,
                                .megabyteLimit = 10000,
                                .timerInterval = 60,
                                .address = "router.home",
                                .model = "DM602",
                                .password = std::string("\x01\xFF third", 8),
                                .routerRestartHour = 5,
                                .routerRestartMegabyte = 6,
                                .username = "root",
                                .showKilobitsPerSecond = 7,
                                .showSystemTrayIcon = 8};
    return {first, second, third};
}

TEST_F(SettingsFileTest, AKilledSaveLeavesTheOldOrTheNewSettingsComplete)
{
    const std::vector<SSettingsValues> generations = Generations();
    // A complete file is in place before the first kill, so even a child that dies before its
    // first save leaves something to load.
    settings.Update(generations[0]);
    ASSERT_TRUE(settings.Save());

    std::mt19937 random(20240601);
    // Ends after 300 rounds or 3 seconds, whichever comes first. A slow machine still has to
    // manage the 20 rounds asked for at the end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int rounds = 0;
    int interrupted = 0;    // rounds that left a ".tmp" behind
    int betweenRenames = 0; // rounds that left a ".old" for the next Load to clear up
    while (rounds < 300 && std::chrono::steady_clock::now() < deadline) {
        ++rounds;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CSettings saver(dir.Path());
            // Has no way out, so the child cannot return into the test framework; the kill below
            // ends it. Starting at 1 gives the generations 1, 2, 0, 1 and so on, and as neighbours
            // differ, each save has something to write.
            for (std::size_t next = 1;; ++next) {
                saver.Update(generations[next % generations.size()]);
                saver.Save();
            }
        }
        // Between 0 and 2999 microseconds, so the kills are spread over the steps of a save and
        // the time before the first one.
        usleep(static_cast<useconds_t>(random() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that nothing changes the folder while it is
        // examined.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Both leftovers are counted before the load below, which may clear them away.
        interrupted += CTempDir::Exists(Tmp()) ? 1 : 0;
        betweenRenames += CTempDir::Exists(dir.File("Corvalink.old")) ? 1 : 0;

        CSettings fresh(dir.Path());
        ASSERT_TRUE(fresh.Load()) << "round " << rounds;
        ASSERT_FALSE(fresh.TakeNeedsSetup(false)) << "round " << rounds << ": defaults";
        const SSettingsValues held = fresh.GetValues();
        // The generations differ from one another in every stored field, so a file put together
        // from two of them would equal none of the three.
        ASSERT_TRUE(held == generations[0] || held == generations[1] || held == generations[2])
            << "round " << rounds << ": a mix " << held;
    }
    // Recorded but not checked: how many kills hit a certain step depends on the timing of the
    // machine.
    RecordProperty("rounds", rounds);
    RecordProperty("interrupted", interrupted);
    RecordProperty("betweenRenames", betweenRenames);
    EXPECT_GE(rounds, 20);
}

} // namespace
