// Every model against the router simulator over loopback TCP: connect, banner, login, command
// mode, an online poll that reads exactly the figures the simulator was told to show, an
// offline poll and the restart command.
#include "core/RouterInfo.h"
#include "core/RouterModels.h"
#include "core/RouterSocket.h"
#include "tests/support/SimulatorProcess.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Figures chosen so that every dialect's text form holds them exactly (the worded uptime ends
// at minutes, so the uptime is whole hours).
constexpr std::int32_t kConnectedSeconds = 3723;
constexpr std::int32_t kUptimeSeconds = 2 * 86400 + 5 * 3600;
constexpr std::int32_t kDownKbps = 8128;
constexpr std::int32_t kUpKbps = 832;
constexpr std::int64_t kBytesDown = 7654321;
constexpr std::int64_t kBytesUp = 123456;
constexpr std::uint8_t kNetworkLoad = 12;
constexpr std::uint8_t kProcessorLoad = 3;
constexpr std::uint8_t kNoLoad = 255;
const std::string kAddress = "81.2.3.4";

struct SModelCase
{
    const char* model;
    const char* loginForm; // nullptr: the model's first form
    bool reportsLoads;
    const char* restartCommand;
};

const SModelCase kCases[] = {
    {"ASUS AAM6000BI", nullptr, true, "restart"},
    {"ASUS AAM6000EV", "password-only", true, "restart"},
    {"ASUS AAM6000VI", "no-password", true, "restart"},
    {"Efficient Networks 5861", nullptr, false, "reboot"},
    {"Efficient Networks 5861", "username", false, "reboot"},
    {"NetGear DM602", nullptr, false, "reboot"},
    {"SAR110", nullptr, false, "reboot"},
    {"SAR130", nullptr, false, "reboot"},
    {"SAR703", nullptr, true, "restart"},
    {"SAR705", nullptr, true, "system restart"},
    {"SAR715", nullptr, true, "system restart"},
    {"SAR715-PW", nullptr, true, "system restart"},
    {"SAR715-PV", nullptr, true, "system restart"},
    {"SAR715-PV-W", nullptr, true, "system restart"},
};

void PrintTo(const SModelCase& c, std::ostream* out)
{
    *out << c.model << (c.loginForm != nullptr ? std::string(" / ") + c.loginForm : "");
}

std::vector<std::string> SimulatorOptions(const SModelCase& c,
                                          const std::vector<std::string>& extra = {})
{
    std::vector<std::string> options = {
        "--model",
        c.model,
        "--frozen",
        "--user",
        "admin",
        "--password",
        "secret",
        "--connected-seconds",
        std::to_string(kConnectedSeconds),
        "--uptime-seconds",
        std::to_string(kUptimeSeconds),
        "--down-rate",
        std::to_string(kDownKbps),
        "--up-rate",
        std::to_string(kUpKbps),
        "--bytes-down",
        std::to_string(kBytesDown),
        "--bytes-up",
        std::to_string(kBytesUp),
        "--network-load",
        std::to_string(kNetworkLoad),
        "--processor-load",
        std::to_string(kProcessorLoad),
        "--ip",
        kAddress,
    };
    if (c.loginForm != nullptr)
        options.insert(options.end(), {"--login-form", c.loginForm});
    options.insert(options.end(), extra.begin(), extra.end());
    return options;
}

// A short wait: the simulator answers within milliseconds, and a wait that never ends still
// gives up within 1.5 seconds.
std::chrono::milliseconds ShortPause(std::chrono::milliseconds length)
{
    return length / 10;
}

// For the waits that are meant to run out: 300 pauses of 1 ms.
std::chrono::milliseconds TinyPause(std::chrono::milliseconds /*length*/)
{
    return std::chrono::milliseconds(1);
}

class EndToEnd : public testing::TestWithParam<SModelCase>
{
protected:
    // Connects a driver of the case's model to the simulator and logs in. The system's clock
    // keeps the product's 15-second waits.
    bool ConnectAndLogIn(const CSimulatorProcess& sim, CClock clock,
                         const std::string& password = "secret")
    {
        models.SetDriverClock(std::move(clock));
        driver = models.CreateDriver(GetParam().model);
        driver->Attach(&socket);
        return socket.Create() && socket.Connect("127.0.0.1", sim.Port()) && driver->ReadBanner() &&
               driver->Login("admin", password) && driver->EnterCommandMode();
    }

    void ExpectOnlineFigures(const CRouterInfo& info)
    {
        const bool loads = GetParam().reportsLoads;
        EXPECT_TRUE(info.connected);
        EXPECT_EQ(kConnectedSeconds, info.statsDuration);
        EXPECT_EQ(kConnectedSeconds, info.connectionDuration);
        EXPECT_EQ(kDownKbps * 1024, info.downRate);
        EXPECT_EQ(kUpKbps * 1024, info.upRate);
        EXPECT_EQ(kBytesDown, info.bytesDown);
        EXPECT_EQ(kBytesUp, info.bytesUp);
        EXPECT_EQ(kAddress, info.ipAddress);
        EXPECT_EQ(loads ? kNetworkLoad : kNoLoad, info.networkLoad);
        EXPECT_EQ(loads ? kProcessorLoad : kNoLoad, info.processorLoad);
        EXPECT_EQ(kUptimeSeconds, info.uptime);
    }

    CRouterModels models;
    CRouterSocket socket;
    CRouterDriver* driver = nullptr;
};

// One model of each dialect, for the checks that take a while.
class DialectEndToEnd : public EndToEnd
{
};

TEST_P(EndToEnd, OnlinePollOfflinePollAndRestart)
{
    CSimulatorProcess sim(SimulatorOptions(GetParam()), true);
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(ConnectAndLogIn(sim, ShortPause)) << sim.Log();

    CRouterInfo info;
    ASSERT_TRUE(driver->ReadRouterInfo(info)) << sim.Log();
    ExpectOnlineFigures(info);

    ASSERT_TRUE(sim.Command("set ppp down")) << sim.LastAnswer();
    ASSERT_TRUE(driver->ReadRouterInfo(info)) << sim.Log();
    EXPECT_FALSE(info.connected);
    EXPECT_EQ(-1, info.connectionDuration);
    EXPECT_EQ(-1, info.bytesDown);
    EXPECT_EQ(GetParam().reportsLoads ? kNetworkLoad : kNoLoad, info.networkLoad);
    EXPECT_EQ(kUptimeSeconds, info.uptime);

    ASSERT_TRUE(sim.Command("set line down")) << sim.LastAnswer();
    ASSERT_TRUE(driver->ReadRouterInfo(info)) << sim.Log();
    EXPECT_FALSE(info.connected);
    EXPECT_EQ(kUptimeSeconds, info.uptime);

    EXPECT_TRUE(driver->RestartRouter());
    EXPECT_TRUE(sim.WaitForLog("command \"" + std::string(GetParam().restartCommand) + "\""))
        << sim.Log();
    EXPECT_TRUE(sim.WaitForLog("restarting the router")) << sim.Log();
}

// Answers cut into pieces of a few bytes with pauses between them read the same.
TEST_P(DialectEndToEnd, AnswersInSmallPiecesReadTheSame)
{
    CSimulatorProcess sim(SimulatorOptions(GetParam(), {"--fault", "chunked", "--seed", "7"}));
    ASSERT_TRUE(sim.Running());
    // A whole answer takes about a second to trickle in: the product's own wait.
    ASSERT_TRUE(ConnectAndLogIn(sim, CClock()));
    CRouterInfo info;
    ASSERT_TRUE(driver->ReadRouterInfo(info));
    ExpectOnlineFigures(info);
}

TEST_P(DialectEndToEnd, WrongPasswordFailsTheLogin)
{
    CSimulatorProcess sim(SimulatorOptions(GetParam()));
    ASSERT_TRUE(sim.Running());
    // Most consoles answer a wrong password at once; the rest let the prompt wait run out.
    EXPECT_FALSE(ConnectAndLogIn(sim, TinyPause, "wrong"));
}

// A poll on a router whose connection was dropped fails and leaves the record as it was.
TEST_P(DialectEndToEnd, DroppedConnectionFailsThePoll)
{
    CSimulatorProcess sim(SimulatorOptions(GetParam()));
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(ConnectAndLogIn(sim, TinyPause));
    CRouterInfo info;
    ASSERT_TRUE(driver->ReadRouterInfo(info));
    const CRouterInfo before = info;
    sim.Stop();
    EXPECT_FALSE(driver->ReadRouterInfo(info));
    EXPECT_EQ(before.bytesDown, info.bytesDown);
    EXPECT_EQ(before.uptime, info.uptime);
    EXPECT_EQ(before.connected, info.connected);
}

std::string CaseName(const testing::TestParamInfo<SModelCase>& info)
{
    std::string name = info.param.model;
    if (info.param.loginForm != nullptr)
        name += std::string("_") + info.param.loginForm;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Models, EndToEnd, testing::ValuesIn(kCases), CaseName);

const SModelCase kOnePerDialect[] = {
    kCases[0], kCases[3], kCases[5], kCases[8], kCases[9], kCases[12],
};

INSTANTIATE_TEST_SUITE_P(Dialects, DialectEndToEnd, testing::ValuesIn(kOnePerDialect), CaseName);

// The options that telnet servers of other kinds offer at connect are refused on the way.
TEST(TelnetOffersEndToEnd, EveryOfferProfileLogsInAndPolls)
{
    for (const char* profile : {"none", "default", "busybox", "inetutils"}) {
        CSimulatorProcess sim(SimulatorOptions(kCases[9], {"--telnet-offers", profile}));
        ASSERT_TRUE(sim.Running());
        CRouterModels models;
        models.SetDriverClock(ShortPause);
        CRouterDriver* driver = models.CreateDriver(kCases[9].model);
        CRouterSocket socket;
        driver->Attach(&socket);
        ASSERT_TRUE(socket.Create() && socket.Connect("127.0.0.1", sim.Port())) << profile;
        ASSERT_TRUE(driver->ReadBanner()) << profile;
        ASSERT_TRUE(driver->Login("admin", "secret")) << profile;
        CRouterInfo info;
        EXPECT_TRUE(driver->ReadRouterInfo(info)) << profile;
        EXPECT_EQ(kBytesDown, info.bytesDown) << profile;
    }
}

} // namespace
