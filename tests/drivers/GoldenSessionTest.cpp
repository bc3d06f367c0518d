// One whole session per fixture file: login, command mode and one poll against captured-style
// router answers, checking every byte the driver sent and the readings it reported.
#include "core/RouterModels.h"
#include "tests/drivers/DriverChecks.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs each entry of kCases through a driver made by CRouterModels that talks to a scripted socket
// in place of a router. A case ties a fixture of answers to the model to create, the lines the
// driver must send and the values the poll must leave in CRouterInfo. Both tests go through
// RunSession and differ just in the size of the pieces in which answers arrive. The order is
// fixed: script and attach the socket, read the banner, log in, enter command mode, then poll.
// Cases whose dialogue has no "chips cpu" expect kNoLoad for both loads.
constexpr std::uint8_t kNoLoad = 255;

struct SReadings
{
    bool online;
    std::int32_t statsSeconds;
    std::int32_t connectionSeconds;
    // Rates are written here in units of 1024, while the driver reports the product; -1 means no
    // rate and is compared unscaled.
    std::int32_t downKbps;
    std::int32_t upKbps;
    std::int64_t bytesDown;
    std::int64_t bytesUp;
    const char* ipAddress;
    std::uint8_t networkLoad;
    std::uint8_t processorLoad;
    std::int32_t uptime;
};

struct SGoldenCase
{
    const char* fixture;
    const char* model;
    std::vector<std::string> lines;
    SReadings readings;
};

// Without a connection the durations, rates and byte counts are all -1 and the address is empty.
// Loads and uptime stay parameters because they are still expected when the line is down.
SReadings Offline(std::uint8_t network, std::uint8_t processor, std::int32_t uptime)
{
    return {false, -1, -1, -1, -1, -1, -1, "", network, processor, uptime};
}

// This vector and kEnableLogin must stay above kCases: objects in one source file are initialized
// in order of definition, and Join copies them while kCases is being built.
const std::vector<std::string> kMenuUserLogin = {"admin", "secret", "9", "home"};
const std::vector<std::string> kEnableLogin = {"admin", "secret"};

// The first list is taken by value, so appending to it leaves the shared login constants unchanged
// for the next case.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The uptime of 273600 seconds is 3 days and 4 hours: 259200 + 14400.
const SReadings kConsoleOnline = {true,   754,        754, 8000, 832,   7654321,
                                  123456, "81.2.3.4", 12,  3,    273600};

// The order of the lines is part of the expectation. With the line down a driver skips the
// connection queries but still asks for uptime, so "ppp 1 info all" is absent from
// menu_console_line_down; menu_console_ppp_down does ask it and still ends offline.
const SGoldenCase kCases[] = {
    {"menu_console_line_up.txt", "ASUS AAM6000BI",
     Join(kMenuUserLogin, {"bsp status", "ppp 1 info all", "chips cpu", "uptime"}), kConsoleOnline},
    {"menu_console_password_only.txt",
     "ASUS AAM6000EV",
     {"secret", "9", "secret", "home", "bsp status", "ppp 1 info all", "chips cpu", "uptime"},
     kConsoleOnline},
    {"menu_console_no_password.txt",
     "ASUS AAM6000VI",
     {"9", "secret", "home", "bsp status", "ppp 1 info all", "chips cpu", "uptime"},
     kConsoleOnline},
    {"menu_console_line_down.txt", "ASUS AAM6000VI",
     Join(kMenuUserLogin, {"bsp status", "chips cpu", "uptime"}), Offline(12, 3, 273600)},
    {"menu_console_ppp_down.txt", "ASUS AAM6000BI",
     Join(kMenuUserLogin, {"bsp status", "ppp 1 info all", "chips cpu", "uptime"}),
     Offline(12, 3, 273600)},
    {"home_shell_line_up.txt",
     "SAR703",
     {"secret", "home", "adsl show rate", "ppp 1 info all", "chips cpu", "system"},
     {true, 754, 754, 8128, 800, 7654321, 123456, "81.2.3.4", 40, 55, 8100}},
    {"home_shell_line_down.txt",
     "SAR703",
     {"secret", "home", "adsl show rate", "chips cpu", "system"},
     Offline(40, 55, 8100)},
    {"console_enable_line_up.txt",
     "SAR705",
     Join(kEnableLogin,
          {"adsl show rate", "console enable", "ppp 1 info all", "chips cpu", "uptime", "exit"}),
     {true, 754, 754, 8128, 800, 7654321, 123456, "81.2.3.4", 2, 7, 18360}},
    {"console_enable_line_down.txt", "SAR715",
     Join(kEnableLogin, {"adsl show rate", "console enable", "chips cpu", "uptime", "exit"}),
     Offline(2, 7, 18360)},
    {"port_atm_line_up.txt",
     "SAR715-PW",
     Join(kEnableLogin,
          {"port atm show", "console enable", "ppp 1 info all", "chips cpu", "uptime", "exit"}),
     {true, 754, 754, 8000, 800, 7654321, 123456, "81.2.3.4", 2, 7, 18360}},
    {"port_atm_receive_rate_zero.txt", "SAR715-PV-W",
     Join(kEnableLogin, {"port atm show", "console enable", "chips cpu", "uptime", "exit"}),
     Offline(2, 7, 18360)},
    {"remote_stats_connected.txt",
     "Efficient Networks 5861",
     {"secret", "ifs", "remote stats", "ipifs", "time"},
     {true, 93784, 2530, 8000, 832, 7654321, 123456, "81.2.3.4", kNoLoad, kNoLoad, 5400}},
    {"remote_stats_username_form.txt",
     "Efficient Networks 5861",
     {"admin", "secret", "ifs", "remote stats", "ipifs", "time"},
     {true, 93784, 2530, 8000, 832, 7654321, 123456, "81.2.3.4", kNoLoad, kNoLoad, 5400}},
    {"remote_stats_not_connected.txt",
     "Efficient Networks 5861",
     {"secret", "ifs", "remote stats", "time"},
     Offline(kNoLoad, kNoLoad, 5400)},
    {"remote_stats_no_atm_rate.txt",
     "Efficient Networks 5861",
     {"secret", "ifs", "time"},
     Offline(kNoLoad, kNoLoad, 5400)},
    {"get_command_online.txt",
     "NetGear DM602",
     {"admin", "secret", "get system", "get dsl params", "get atm vc stats",
      "get interface stats ifname ppp-0", "get ppp ipinfo"},
     {true, 600, 540, 8000, 832, 7654321, 123456, "81.2.3.4", kNoLoad, kNoLoad, 93784}},
    {"get_command_zero_rate.txt",
     "SAR110",
     {"admin", "secret", "get system", "get dsl params"},
     Offline(kNoLoad, kNoLoad, 93784)},
    {"get_command_interface_error.txt",
     "SAR130",
     {"admin", "secret", "get system", "get dsl params", "get atm vc stats",
      "get interface stats ifname ppp-0", "get ppp ipinfo"},
     {true, 600, 600, 8000, 832, 7654321, 123456, "", kNoLoad, kNoLoad, 93784}},
    {"get_command_reset_after_system_time.txt",
     "NetGear DM602",
     {"admin", "secret", "get system", "get dsl params", "get atm vc stats"},
     Offline(kNoLoad, kNoLoad, 93784)},
};

// The bytes of the lines as each is sent: the menu key bare, "console enable" with an empty
// line after it, everything else with one CR LF.
std::string BytesOf(const std::vector<std::string>& lines)
{
    std::string bytes;
    // Nothing is put between lines beyond their own endings, so {"9", "secret"} gives
    // "9secret\r\n".
    for (const std::string& line : lines) {
        if (line == "9")
            bytes += line;
        else if (line == "console enable")
            bytes += line + "\r\n\r\n";
        else
            bytes += line + "\r\n";
    }
    return bytes;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SGoldenCase; otherwise a failing case would be printed as raw bytes.
void PrintTo(const SGoldenCase& golden, std::ostream* out)
{
    *out << golden.fixture;
}

class GoldenSession : public testing::TestWithParam<SGoldenCase>
{
protected:
    void RunSession(std::size_t pieceSize);
};

TEST_P(GoldenSession, SendsTheDialogueAndReportsTheReadings)
{
    RunSession(1 << 20);
}

// A router that prints in small pieces gives the same session: waits gather until the prompt.
TEST_P(GoldenSession, SameWhenAnswersArriveInSmallPieces)
{
    // With pieces of 3, a menu prompt of 26 characters cannot arrive in one read.
    RunSession(3);
}

// The return type must be void because the ASSERT macros leave the function with a plain return.
void GoldenSession::RunSession(std::size_t pieceSize)
{
    const SGoldenCase& golden = GetParam();
    CRouterModels models;
    CScriptedSocket router;
    router.SetPieceSize(pieceSize);
    CAnswerFile::Script(router, golden.fixture);
    // The registry keeps ownership of the driver until the next CreateDriver call or its own end,
    // so the pointer is not deleted here.
    CRouterDriver* driver = models.CreateDriver(golden.model);
    driver->Attach(&router);
    CRouterInfo info;
    CCountingListener listener;
    info.SetListener(&listener);

    // Each step relies on the router state left by the one before, so the first failure ends the
    // session instead of comparing readings from a half-run dialogue.
    ASSERT_TRUE(driver->ReadBanner());
    ASSERT_TRUE(driver->Login("admin", "secret"));
    ASSERT_TRUE(driver->EnterCommandMode());
    ASSERT_TRUE(driver->ReadRouterInfo(info));

    EXPECT_EQ(golden.lines, router.lines);
    // The line list cannot show the empty line after "console enable" or the missing CR LF after
    // the menu key; the raw bytes can.
    EXPECT_EQ(BytesOf(golden.lines), router.sent);
    // One poll notifies the listener exactly once, whether it ends online or offline.
    EXPECT_EQ(1, listener.updated);
    const SReadings& r = golden.readings;
    EXPECT_EQ(r.online, info.connected);
    EXPECT_EQ(r.statsSeconds, info.statsDuration);
    EXPECT_EQ(r.connectionSeconds, info.connectionDuration);
    // A rate of 8000 is expected as 8192000. The -1 is kept apart, since scaling it would give
    // -1024.
    EXPECT_EQ(r.downKbps == -1 ? -1 : r.downKbps * 1024, info.downRate);
    EXPECT_EQ(r.upKbps == -1 ? -1 : r.upKbps * 1024, info.upRate);
    EXPECT_EQ(r.bytesDown, info.bytesDown);
    EXPECT_EQ(r.bytesUp, info.bytesUp);
    EXPECT_EQ(r.ipAddress, info.ipAddress);
    EXPECT_EQ(r.networkLoad, info.networkLoad);
    EXPECT_EQ(r.processorLoad, info.processorLoad);
    EXPECT_EQ(r.uptime, info.uptime);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// Cutting at the first dot turns "get_command_online.txt" into "get_command_online"; a fixture
// name with no dot would make erase throw std::out_of_range.
std::string FixtureName(const testing::TestParamInfo<SGoldenCase>& info)
{
    std::string name = info.param.fixture;
    name.erase(name.find('.'));
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenSession, testing::ValuesIn(kCases), FixtureName);

} // namespace
