/*
 * Checks CSettings by handing it whole SSettingsValues sets and reading back its getters, dirty
 * flag and change bits. Update compares the new set with the held one and returns the bits for
 * what differs; the object also keeps them until ClearChanged, so a test must clear them before it
 * asks IsChanged about a later call. The password tests pin the stored byte form through two
 * static calls that need no settings object. The last tests run Update against a reading thread
 * and look up the program's folder.
 */
#include "settings/Settings.h"

#include "platform/ProgramPath.h"
#include "tests/settings/SettingsValuesPrinter.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    // Declared before the settings because its path is their constructor argument; members are
    // destroyed in reverse, so the directory also outlives them.
    CTempDir dir;
    CSettings settings{dir.Path()};
};

TEST_F(SettingsTest, StartsWithTheDefaults)
{
    EXPECT_EQ(settings.GetValues(), SSettingsValues{});
    EXPECT_EQ(settings.GetAlwaysOnTop(), 0);
    EXPECT_EQ(settings.GetAutoLoad(), 1);
    EXPECT_EQ(settings.GetHourLimit(), 72);
    EXPECT_EQ(settings.GetMaintainHistory(), 1);
    EXPECT_EQ(settings.GetMegabyteLimit(), 1000);
    EXPECT_EQ(settings.GetTimerInterval(), 10);
    EXPECT_EQ(settings.GetAddress(), "");
    EXPECT_EQ(settings.GetModel(), "");
    EXPECT_EQ(settings.GetPassword(), "");
    EXPECT_EQ(settings.GetRouterRestartHour(), 0);
    EXPECT_EQ(settings.GetRouterRestartMegabyte(), 0);
    EXPECT_EQ(settings.GetUsername(), "");
    EXPECT_EQ(settings.GetShowKilobitsPerSecond(), 0);
    EXPECT_EQ(settings.GetShowSystemTrayIcon(), 1);
    EXPECT_FALSE(settings.IsDirty());
    EXPECT_FALSE(settings.IsChanged(0x1F));
    EXPECT_EQ(settings.GetDirectory(), dir.Path());
    // The argument says whether to use the flag up: false reads it and leaves it set, true reads
    // and clears it, so only the third call gets false.
    EXPECT_TRUE(settings.TakeNeedsSetup(false));
    EXPECT_TRUE(settings.TakeNeedsSetup(true));
    EXPECT_FALSE(settings.TakeNeedsSetup(false));
}

TEST_F(SettingsTest, UpdateWithTheHeldValuesChangesNothing)
{
    settings.Update(SSettingsValues{});
    EXPECT_FALSE(settings.IsDirty());
    EXPECT_FALSE(settings.IsChanged(CSettings::ChangedAlwaysOnTop));
    EXPECT_FALSE(settings.IsChanged(CSettings::ChangedConnection));
}

// One field changed, and the bit that the change must set (0: only Dirty).
struct SChangeCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    void (*change)(SSettingsValues&);
    unsigned bit;
};

class UpdateTest : public SettingsTest, public ::testing::WithParamInterface<SChangeCase>
{
};

TEST_P(UpdateTest, EachChangedValueSetsDirtyAndItsBitOnly)
{
    SSettingsValues values;
    GetParam().change(values);
    settings.Update(values);
    EXPECT_TRUE(settings.IsDirty());
    // Walks the single bits by doubling, with ChangedNotifications as the last; a new higher bit
    // means moving this limit. For a case with bit 0 no comparison matches, so all of them must be
    // clear.
    for (unsigned bit = 1; bit <= CSettings::ChangedNotifications; bit <<= 1)
        EXPECT_EQ(settings.IsChanged(bit), bit == GetParam().bit) << "bit " << bit;
}

// Each case must pick a value other than the default, or Update would see no difference and the
// dirty check would fail: hourLimit goes from 72 to 5, autoLoad from 1 to 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, UpdateTest,
    ::testing::Values(
        SChangeCase{"AlwaysOnTop", [](SSettingsValues& v) { v.alwaysOnTop = 1; },
                    CSettings::ChangedAlwaysOnTop},
        SChangeCase{"AutoLoad", [](SSettingsValues& v) { v.autoLoad = 0; },
                    CSettings::ChangedAutoLoad},
        SChangeCase{"HourLimit", [](SSettingsValues& v) { v.hourLimit = 5; }, 0},
        SChangeCase{"MaintainHistory", [](SSettingsValues& v) { v.maintainHistory = 0; }, 0},
        SChangeCase{"MegabyteLimit", [](SSettingsValues& v) { v.megabyteLimit = 200; }, 0},
        SChangeCase{"TimerInterval", [](SSettingsValues& v) { v.timerInterval = 3; },
                    CSettings::ChangedConnection},
        SChangeCase{"Address", [](SSettingsValues& v) { v.address = "10.0.0.1"; },
                    CSettings::ChangedConnection},
        SChangeCase{"Model", [](SSettingsValues& v) { v.model = "SAR703"; },
                    CSettings::ChangedConnection},
        SChangeCase{"Password", [](SSettingsValues& v) { v.password = "secret"; },
                    CSettings::ChangedConnection},
        SChangeCase{"RouterRestartHour", [](SSettingsValues& v) { v.routerRestartHour = 1; }, 0},
        SChangeCase{"RouterRestartMegabyte",
                    [](SSettingsValues& v) { v.routerRestartMegabyte = 1; }, 0},
        SChangeCase{"Username", [](SSettingsValues& v) { v.username = "admin"; },
                    CSettings::ChangedConnection},
        SChangeCase{"ShowKilobitsPerSecond",
                    [](SSettingsValues& v) { v.showKilobitsPerSecond = 1; },
                    CSettings::ChangedSpeedUnit},
        SChangeCase{"ShowSystemTrayIcon", [](SSettingsValues& v) { v.showSystemTrayIcon = 0; },
                    CSettings::ChangedTrayIcon},
        SChangeCase{"SamplesLog", [](SSettingsValues& v) { v.samplesLog = 0; },
                    CSettings::ChangedSamples},
        SChangeCase{"SamplesDaysKept", [](SSettingsValues& v) { v.samplesDaysKept = 7; },
                    CSettings::ChangedSamples},
        SChangeCase{"MonthlyAllowanceGB", [](SSettingsValues& v) { v.monthlyAllowanceGB = 50; },
                    CSettings::ChangedSamples},
        SChangeCase{"Notifications", [](SSettingsValues& v) { v.notifications = 0; },
                    CSettings::ChangedNotifications},
        SChangeCase{"AutoReconnect", [](SSettingsValues& v) { v.autoReconnect = 0; },
                    CSettings::ChangedNotifications},
        SChangeCase{"GraphLeft", [](SSettingsValues& v) { v.graphLeft = 10; }, 0},
        SChangeCase{"GraphTop", [](SSettingsValues& v) { v.graphTop = 20; }, 0},
        SChangeCase{"GraphWidth", [](SSettingsValues& v) { v.graphWidth = 300; }, 0},
        SChangeCase{"GraphHeight", [](SSettingsValues& v) { v.graphHeight = 200; }, 0},
        SChangeCase{"GraphSpan", [](SSettingsValues& v) { v.graphSpan = 3; }, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsTest, UpdateReturnsTheBitsItSet)
{
    EXPECT_EQ(settings.Update({}), 0u);
    // Fields left out of the braces take their defaults, not the held values, because Update takes
    // a whole set. Three fields differ here, each with a bit of its own.
    EXPECT_EQ(settings.Update({.autoLoad = 0, .address = "router", .samplesDaysKept = 9}),
              CSettings::ChangedAutoLoad | CSettings::ChangedConnection |
                  CSettings::ChangedSamples);
    EXPECT_EQ(settings.Update({.autoLoad = 0, .address = "router", .samplesDaysKept = 9}), 0u);
    EXPECT_TRUE(settings.IsChanged(CSettings::ChangedSamples)) << "bits stay until cleared";
}

TEST_F(SettingsTest, TheFourteenValueUpdateKeepsTheExtras)
{
    settings.Update({.samplesDaysKept = 90, .notifications = 0, .graphSpan = 2});
    // Drops the bits the first call raised; otherwise the last two checks would find them still
    // set.
    settings.ClearChanged(0xFF);
    settings.Update(1, 0, 72, 1, 1000, 10, "10.0.0.1", "SAR703", "pw", 0, 0, "admin", 0, 1);
    const SSettingsValues expected{.alwaysOnTop = 1,
                                   .autoLoad = 0,
                                   .address = "10.0.0.1",
                                   .model = "SAR703",
                                   .password = "pw",
                                   .username = "admin",
                                   .samplesDaysKept = 90,
                                   .notifications = 0,
                                   .graphSpan = 2};
    EXPECT_EQ(settings.GetValues(), expected);
    EXPECT_FALSE(settings.IsChanged(CSettings::ChangedSamples));
    EXPECT_FALSE(settings.IsChanged(CSettings::ChangedNotifications));
}

TEST_F(SettingsTest, TextsCompareExactlyAndFlagsKeepTheirValue)
{
    SSettingsValues values{.alwaysOnTop = 7, .model = "SAR703"};
    settings.Update(values);
    // Setting the model already raised ChangedConnection, so it is cleared before a change of
    // letter case alone is tested.
    settings.ClearChanged(0x1F);
    values.model = "sar703";
    settings.Update(values);
    EXPECT_TRUE(settings.IsChanged(CSettings::ChangedConnection));
    EXPECT_EQ(settings.GetModel(), "sar703");
    EXPECT_EQ(settings.GetAlwaysOnTop(), 7);
}

TEST_F(SettingsTest, ChangeBitsAreTestedTogetherAndClearedOneByOne)
{
    SSettingsValues values{.alwaysOnTop = 1};
    settings.Update(values);
    const unsigned both = CSettings::ChangedAlwaysOnTop | CSettings::ChangedAutoLoad;
    // Asking for several bits is true only when all of them are set: alwaysOnTop has changed and
    // autoLoad has not, so the answer is false.
    EXPECT_FALSE(settings.IsChanged(both));
    values.autoLoad = 0;
    settings.Update(values);
    EXPECT_TRUE(settings.IsChanged(both));
    settings.ClearChanged(CSettings::ChangedAlwaysOnTop);
    EXPECT_FALSE(settings.IsChanged(CSettings::ChangedAlwaysOnTop));
    EXPECT_TRUE(settings.IsChanged(CSettings::ChangedAutoLoad));
}

TEST_F(SettingsTest, ThePasswordIsHeldScrambledAndReturnedPlain)
{
    const SSettingsValues values{.password = "router pass"};
    settings.Update(values);
    EXPECT_EQ(settings.GetPassword(), "router pass");
    EXPECT_EQ(settings.GetConnection().password, "router pass");
    settings.ClearChanged(0x1F);
    // The same password again must not count as a change, so both sides have to be compared in the
    // same form, plain or scrambled.
    settings.Update(values);
    EXPECT_FALSE(settings.IsChanged(CSettings::ChangedConnection));
}

TEST_F(SettingsTest, GetConnectionCopiesTheFiveValues)
{
    settings.Update({.timerInterval = 5,
                     .address = "router:2323",
                     .model = "DM602",
                     .password = "pw",
                     .username = "admin"});
    const CSettings::SConnection connection = settings.GetConnection();
    EXPECT_EQ(connection.model, "DM602");
    EXPECT_EQ(connection.address, "router:2323");
    EXPECT_EQ(connection.username, "admin");
    EXPECT_EQ(connection.password, "pw");
    EXPECT_EQ(connection.timerInterval, 5);
    EXPECT_EQ(settings.GetTimerInterval(), 5);
}

// Stored files depend on the scramble: these outputs must never change.
TEST(PasswordScrambleTest, KeepsItsStoredForm)
{
    EXPECT_EQ(CSettings::ScramblePassword(""), "");
    // Storing subtracts the shift: for one byte at index 0 it is 0 + 3 + 0x2B = 0x2E, and 'a' is
    // 0x61, so 0x33 is stored, which is '3'.
    EXPECT_EQ(CSettings::ScramblePassword("a"), "3");
    // With n = 5 the first three bytes become 0x27, 0x23 and 0x25. The last two would be 0x1A and
    // 0x18, which are control values, so each is stored as 0xFF and a second byte. That makes
    // seven stored bytes, but n and the index still count the five plain ones.
    EXPECT_EQ(CSettings::ScramblePassword("admin"), "'#%\xFF[\xFFY");
    EXPECT_EQ(CSettings::UnscramblePassword("3"), "a");
    EXPECT_EQ(CSettings::UnscramblePassword("'#%\xFF[\xFFY"), "admin");
}

TEST(PasswordScrambleTest, RoundTripsEveryByteAtEveryPosition)
{
    // As first runs from 0 to 255, every index takes each byte value once, zero included. The step
    // of 37 is odd, so no byte repeats within one password.
    for (std::size_t length = 1; length <= 40; ++length) {
        for (int first = 0; first < 256; ++first) {
            std::string plain;
            for (std::size_t i = 0; i < length; ++i)
                plain += static_cast<char>((first + 37 * i) & 0xFF);
            const std::string stored = CSettings::ScramblePassword(plain);
            ASSERT_EQ(CSettings::UnscramblePassword(stored), plain) << "length " << length;
            for (std::size_t at = 0; at < stored.size(); ++at) {
                const auto byte = static_cast<unsigned char>(stored[at]);
                ASSERT_GT(byte, 0x20) << "a blank or control byte is stored";
                // 0xFF opens a two-byte form, so it must not come last. Its second byte is skipped
                // because it may be 0xFF itself and would be mistaken for a new start.
                if (byte == 0xFF) {
                    ASSERT_LT(at + 1, stored.size()) << "0xFF always starts a pair";
                    ++at;
                }
            }
        }
    }
}

TEST(PasswordScrambleTest, AllBytesInOnePasswordRoundTrip)
{
    std::string plain;
    // At the last index the sum is 7 * 254 + 3 * 255 + 0x2B = 2586, so the shift has to wrap to
    // one byte many times over.
    for (int byte = 255; byte >= 1; --byte)
        plain += static_cast<char>(byte);
    EXPECT_EQ(CSettings::UnscramblePassword(CSettings::ScramblePassword(plain)), plain);
}

// The shift the scramble applies: (7 * i + 3 * n + 0x2B) mod 256.
unsigned char Shift(std::size_t i, std::size_t n)
{
    // i is the index in the plain text and n its length; the cast does the mod 256.
    return static_cast<unsigned char>(7 * i + 3 * n + 0x2B);
}

// Unscrambling must also accept bytes that scrambling does not produce. An unpaired byte is taken
// as it is and gets the shift added: a lone 0xFF gives 0xFF + 0x2E, which wraps to 0x2D.
TEST(PasswordScrambleTest, ALoneEscapeByteStandsForItself)
{
    // Last byte: a lone 0xFF, one plain byte.
    EXPECT_EQ(CSettings::UnscramblePassword("\xFF"),
              std::string(1, static_cast<char>(0xFF + Shift(0, 1))));
    // 0xFF followed by a byte outside the pairs: two plain bytes.
    const std::string two = CSettings::UnscramblePassword("\xFF\x30");
    // The size is asserted first because n depends on it: read as a pair, the two bytes would give
    // n = 1 and another shift.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(two[0]), static_cast<unsigned char>(0xFF + Shift(0, 2)));
    EXPECT_EQ(static_cast<unsigned char>(two[1]), static_cast<unsigned char>(0x30 + Shift(1, 2)));
    // A pair's second byte is not taken as the start of another pair.
    const std::string pairs = CSettings::UnscramblePassword("\xFF\xFF\x41");
    // Three stored bytes give two plain ones: 0xFF 0xFF is the pair that stands for 0xFF, and 0x41
    // follows as an ordinary byte.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(pairs[0]), static_cast<unsigned char>(0xFF + Shift(0, 2)));
    EXPECT_EQ(static_cast<unsigned char>(pairs[1]), static_cast<unsigned char>(0x41 + Shift(1, 2)));
}

TEST(SettingsConcurrencyTest, TheSessionThreadReadsOneConsistentSetWhileTheUiUpdates)
{
    CTempDir dir;
    CSettings settings(dir.Path());
    const SSettingsValues first{.timerInterval = 10,
                                .address = "192.168.1.1",
                                .model = "SAR703",
                                .password = "one",
                                .username = "admin"};
    // Differs from the first set in all five values, so a copy that mixes the two matches neither
    // and is counted.
    const SSettingsValues second{.timerInterval = 60,
                                 .address = "router.example:2323",
                                 .model = "DM602-with-a-longer-name-than-the-buffer",
                                 .password = "a much longer second password",
                                 .username = "root"};
    // Runs before the thread starts, since the default values match neither set and would be
    // counted as mixed.
    settings.Update(first);

    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (!stop) {
            const CSettings::SConnection c = settings.GetConnection();
            const bool isFirst = c.model == first.model && c.address == first.address &&
                                 c.username == first.username && c.password == first.password &&
                                 c.timerInterval == first.timerInterval;
            const bool isSecond = c.model == second.model && c.address == second.address &&
                                  c.username == second.username && c.password == second.password &&
                                  c.timerInterval == second.timerInterval;
            if (!isFirst && !isSecond)
                ++mixed;
            settings.GetTimerInterval();
        }
    });
    for (int round = 0; round < 20000; ++round)
        settings.Update(round % 2 == 0 ? second : first);
    // Has to come before the join, which would otherwise wait for a loop that does not end.
    stop = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
}

} // namespace

namespace {

TEST(ExeDirectoryTest, IsTheRunningProgramsFolderWithItsSeparator)
{
    const std::string folder = CSettings::ExeDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(std::filesystem::canonical(folder),
              std::filesystem::canonical("/proc/self/exe").parent_path());
    // FolderOf cuts behind the last '/' and keeps it. A program in the root folder gives "/", and
    // a name with no separator gives an empty string, not ".".
    EXPECT_EQ(CProgramPath::FolderOf("/opt/corvalink/corvalink"), "/opt/corvalink/");
    EXPECT_EQ(CProgramPath::FolderOf("/corvalink"), "/");
    EXPECT_EQ(CProgramPath::FolderOf("corvalink"), "");
}

} // namespace
