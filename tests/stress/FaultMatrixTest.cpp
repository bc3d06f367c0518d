// Every way a router connection can go wrong, end to end over loopback through the session
// thread, the real model registry and a real driver: the exit code the session ends with, the
// history entry it leaves, the memory it takes on the way, and a next session that works.
#include "tests/stress/ResidentMemory.h"
#include "tests/stress/StressSession.h"
#include "tests/support/SimulatorProcess.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stress {
namespace {

using Server = CScriptedServer;
using Exit = CRouterThread::ExitCode;

// No fault may make a session hold on to more than this (the reply limit is 1 MiB).
constexpr std::size_t kMemoryBound = 24u << 20;

const std::string kIac = "\xff";
const std::string kSubnegotiation = "\xff\xfa\x18\x01\xff\xf0"; // IAC SB TTYPE SEND IAC SE

// A reply that never holds the prompts the drivers wait for (": ", "> ").
const std::string kJunkLine =
    "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n";

std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Offers of one option after another, as a confused telnet server makes them.
std::string OptionOffers()
{
    std::string offers;
    for (int option = 0; option < 40; ++option) {
        offers += kIac + (option % 2 == 0 ? "\xfd" : "\xfb") + static_cast<char>(option);
    }
    return offers;
}

// A peer that meets every refusal with an offer of another option: WILL 1, the client's DONT 1,
// WILL 3, DONT 3, WILL 1 again and so on. Each offer differs from the one before, so the
// client answers every one; only the prompt wait's limit ends the exchange.
Server::Script EndlessNegotiation()
{
    Server::Script script;
    std::string answers;
    for (int round = 0; round < 2000; ++round) {
        const char option = round % 2 == 0 ? '\x01' : '\x03';
        script.push_back(Server::Send(kIac + "\xfb" + option)); // IAC WILL option
        answers += kIac + "\xfe" + option;                      // IAC DONT option
        script.push_back(Server::Expect(answers));
    }
    return script;
}

struct SFaultCase
{
    const char* name;
    // The router's script; none: nothing listens at the address.
    std::optional<Server::Script> script;
    bool bannerFirst; // connect returns once the router's first bytes are there
    int exitCode;
    std::vector<unsigned> histories; // the history entries, in order
    bool cleared;                    // whether the display is cleared before the failure
};

std::vector<SFaultCase> FaultCases()
{
    using namespace strings;
    const std::vector<unsigned> lost = {IDS_CONNECTION_LOST};
    return {
        {"RefusedConnect", std::nullopt, false, Exit::ExitConnectFailed, {}, false},
        {"AcceptsAndSaysNothing",
         Server::Script{Server::Hang()},
         false,
         Exit::ExitLoginFailed,
         {},
         false},
        {"ClosesDuringTheBanner",
         HomeShell().GreetPart(12).Then(Server::Close()).Build(),
         true,
         Exit::ExitLoginFailed,
         {},
         false},
        {"ClosesDuringTheLogin",
         HomeShell().Greet().AwaitFirstLoginLine().Then(Server::Close()).Build(),
         false,
         Exit::ExitLoginFailed,
         {},
         false},
        {"ClosesInTheMiddleOfAPoll",
         HomeShell().Greet().Login().PollCut(1, 40).Then(Server::Close()).Build(), false,
         Exit::ExitUpdateFailed, lost, true},
        {"ClosesBetweenPolls", HomeShell().Greet().Login().Poll().Then(Server::Close()).Build(),
         false, Exit::ExitConnectionLost, lost, true},
        // The pause lets the last answer be read before the reset throws away what is unread.
        {"ResetsBetweenPolls",
         HomeShell().Greet().Login().Poll().Then(Server::Pause(100)).Then(Server::Reset()).Build(),
         false, Exit::ExitConnectionLost, lost, true},
        {"ResetsInTheMiddleOfAPoll",
         HomeShell()
             .Greet()
             .Login()
             .PollCut(2, 20)
             .Then(Server::Pause(50))
             .Then(Server::Reset())
             .Build(),
         false, Exit::ExitUpdateFailed, lost, true},
        {"StreamsWithoutAPromptAtLogin",
         Server::Script{Server::Flood(Repeat(kJunkLine, 1000))},
         false,
         Exit::ExitLoginFailed,
         {},
         false},
        {"StreamsWithoutAPromptDuringAPoll",
         HomeShell()
             .Greet()
             .Login()
             .AwaitPoll()
             .Then(Server::Flood(Repeat(kJunkLine, 1000)))
             .Build(),
         false, Exit::ExitUpdateFailed, lost, true},
        {"SendsOnlyTelnetCommands",
         Server::Script{Server::Flood(OptionOffers())},
         false,
         Exit::ExitLoginFailed,
         {},
         false},
        {"AnswersEveryRefusalWithANewOffer",
         EndlessNegotiation(),
         false,
         Exit::ExitLoginFailed,
         {},
         false},
        {"SendsASubnegotiationAtConnect",
         Server::Script{Server::Send(kSubnegotiation), Server::Hang()},
         true,
         Exit::ExitInitFailed,
         {},
         false},
        {"SendsASubnegotiationDuringAPoll",
         HomeShell()
             .Greet()
             .Login()
             .AwaitPoll()
             .Then(Server::Send(HomeShell().FirstPollCommand() + "\r\n" + kSubnegotiation))
             .Then(Server::Hang())
             .Build(),
         false, Exit::ExitUpdateFailed, lost, true},
    };
}

class FaultMatrixTest : public ::testing::TestWithParam<SFaultCase>
{
public:
    void PointAt(const std::string& address)
    {
        settings.Update({.autoLoad = 0,
                         .address = address,
                         .model = kModel,
                         .password = "secret",
                         .username = "admin"});
    }

    // The registry and the settings outlive every session, as in the program.
    CFastModels models;
    CTempDir folder;
    CSettings settings{folder.Path()};
};

TEST_P(FaultMatrixTest, EndsWithItsExitCodeAndHistoryAndLeavesTheProgramReadyToConnect)
{
    const SFaultCase& fault = GetParam();
    std::unique_ptr<Server> router;
    if (fault.script)
        router = std::make_unique<Server>(*fault.script);
    PointAt(Loopback(router ? router->Port() : ClosedPort()));

    {
        CPeakMemory memory;
        CSessionRun session(models, settings, fault.bannerFirst);
        ASSERT_TRUE(session.Started());
        ASSERT_TRUE(session.EndAfterFailure(fault.exitCode));

        EXPECT_EQ(session.Entries("history "), HistoryEntries(fault.histories));
        EXPECT_EQ(session.recorder.Count("cleared"), fault.cleared ? 1u : 0u);
        EXPECT_EQ(session.Entries("failure "),
                  std::vector<std::string>{"failure " + std::to_string(fault.exitCode)});
        EXPECT_EQ(session.Entries("ended "),
                  std::vector<std::string>{"ended " + std::to_string(fault.exitCode)});
        EXPECT_FALSE(session.recorder.TimerRuns());
        if (kResidentMemoryTells) {
            EXPECT_LT(memory.Growth(), kMemoryBound);
        }
    }
    router.reset();

    // The next Connect, with the same registry and settings, works as if nothing had happened.
    Server healthy(HomeShell().Greet().Login().Poll().Then(Server::Hang()).Build());
    PointAt(Loopback(healthy.Port()));
    CSessionRun next(models, settings);
    ASSERT_TRUE(next.Started());
    ASSERT_TRUE(next.recorder.WaitFor("readings")) << ::testing::PrintToString(next.recorder.Log());
    ASSERT_TRUE(next.Quit(CRouterThread::ExitClosed));
    EXPECT_EQ(next.Entries("history "),
              std::vector<std::string>{HistoryEntry(strings::IDS_APPLICATION_CLOSED)});
    const auto readings = next.recorder.Readings();
    ASSERT_FALSE(readings.empty());
    EXPECT_TRUE(readings.front().connected);
    EXPECT_EQ(readings.front().ipAddress, "81.2.3.4");
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// The simulator's own faults, the same checks.
struct SSimulatorFault
{
    const char* name;
    std::vector<std::string> faults; // --fault arguments
    int exitCode;
    std::vector<unsigned> histories;
    bool cleared;
};

// Pieces of 1 to 7 bytes 1 to 20 ms apart make an answer take a second or so.
constexpr unsigned kPiecesSleepMs = 10;
constexpr char kInPieces[] = "chunked";

bool InPieces(const std::vector<std::string>& arguments)
{
    return std::find(arguments.begin(), arguments.end(), kInPieces) != arguments.end();
}

std::vector<std::string> SimulatorArguments(const std::vector<std::string>& faults)
{
    std::vector<std::string> arguments = {"--model", kModel, "--password", "secret"};
    for (const std::string& fault : faults)
        arguments.insert(arguments.end(), {"--fault", fault});
    return arguments;
}

// The simulator counts the commands it answered: "home" after the password, then four a poll.
// Answers cut into pieces take a while, so the prompt waits are given 3 s for them.
std::vector<SSimulatorFault> SimulatorFaults()
{
    using namespace strings;
    const std::vector<unsigned> lost = {IDS_CONNECTION_LOST};
    return {
        {"RefusesThePassword", {"wrong-password"}, Exit::ExitLoginFailed, {}, false},
        {"DropsTheConnectionInAPoll", {"drop-after=4"}, Exit::ExitUpdateFailed, lost, true},
        {"DropsTheConnectionAfterAPoll", {"drop-after=5"}, Exit::ExitConnectionLost, lost, true},
        {"KeepsAPromptBack", {"silent-prompt=ppp 1 info all"}, Exit::ExitUpdateFailed, lost, true},
        {"AnswersWithGarbage", {"garbage=chips cpu"}, Exit::ExitUpdateFailed, lost, true},
        {"LeavesOutALabel",
         {"missing-label=Downstream Bit Rate"},
         Exit::ExitUpdateFailed,
         lost,
         true},
        {"LeavesOutALabelInPieces",
         {"missing-label=PPP 1: Received", "chunked"},
         Exit::ExitUpdateFailed,
         lost,
         true},
    };
}

// The registry and settings of one run, pointed at a simulator.
class CSimulatorSessions : public ::testing::Test
{
public:
    void PointAt(unsigned short port)
    {
        settings.Update({.autoLoad = 0,
                         .address = Loopback(port),
                         .model = kModel,
                         .password = "secret",
                         .username = "admin"});
    }

    CFastModels models;
    CTempDir folder;
    CSettings settings{folder.Path()};
};

class SimulatorFaultTest : public CSimulatorSessions,
                           public ::testing::WithParamInterface<SSimulatorFault>
{
};

TEST_P(SimulatorFaultTest, EndsWithItsExitCodeAndHistoryAndTheNextSessionWorks)
{
    const SSimulatorFault& fault = GetParam();
    CSimulatorProcess router(SimulatorArguments(fault.faults));
    ASSERT_TRUE(router.Running());
    if (InPieces(fault.faults))
        models.Pace(kPiecesSleepMs);
    PointAt(router.Port());
    {
        CPeakMemory memory;
        CSessionRun session(models, settings);
        ASSERT_TRUE(session.Started());
        ASSERT_TRUE(session.EndAfterFailure(fault.exitCode));
        EXPECT_EQ(session.Entries("history "), HistoryEntries(fault.histories));
        EXPECT_EQ(session.recorder.Count("cleared"), fault.cleared ? 1u : 0u);
        EXPECT_FALSE(session.recorder.TimerRuns());
        if (kResidentMemoryTells) {
            EXPECT_LT(memory.Growth(), kMemoryBound);
        }
    }

    // The router mends its ways; the next session polls it.
    ASSERT_TRUE(router.Command("clear-faults"));
    CSessionRun next(models, settings);
    ASSERT_TRUE(next.Started());
    ASSERT_TRUE(next.recorder.WaitFor("readings")) << ::testing::PrintToString(next.recorder.Log());
    ASSERT_TRUE(next.Quit(CRouterThread::ExitDisconnected));
    EXPECT_EQ(next.Entries("history "),
              std::vector<std::string>{HistoryEntry(strings::IDS_APPLICATION_DISCONNECTED)});
}

INSTANTIATE_TEST_SUITE_P(Simulator, SimulatorFaultTest, ::testing::ValuesIn(SimulatorFaults()),
                         [](const auto& test) { return std::string(test.param.name); });

// What a router may do that is no fault: answers in small pieces, each telnet server's offers.
// Two polls: the second derives speeds from the first.
constexpr std::size_t kQuirkPolls = 2;

struct SHarmlessQuirk
{
    const char* name;
    std::vector<std::string> arguments;
};

class HarmlessQuirkTest : public CSimulatorSessions,
                          public ::testing::WithParamInterface<SHarmlessQuirk>
{
};

TEST_P(HarmlessQuirkTest, PollsGoOnAsWithAPlainRouter)
{
    std::vector<std::string> arguments = SimulatorArguments({});
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    CSimulatorProcess router(arguments);
    ASSERT_TRUE(router.Running());
    if (InPieces(arguments))
        models.Pace(kPiecesSleepMs);
    PointAt(router.Port());
    CSessionRun session(models, settings);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.recorder.WaitFor("readings"));
    for (std::size_t poll = 2; poll <= kQuirkPolls; ++poll) {
        ASSERT_TRUE(session.thread->PostUpdate());
        ASSERT_TRUE(session.recorder.WaitFor("readings", poll))
            << ::testing::PrintToString(session.recorder.Log());
    }
    ASSERT_TRUE(session.Quit(CRouterThread::ExitClosed));
    EXPECT_TRUE(session.Entries("failure ").empty());
    const auto readings = session.recorder.Readings();
    ASSERT_EQ(readings.size(), kQuirkPolls);
    EXPECT_TRUE(readings.back().connected);
    EXPECT_EQ(readings.back().ipAddress, "203.0.113.45");
    EXPECT_EQ(readings.back().downRate, 8128 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, HarmlessQuirkTest,
    ::testing::Values(SHarmlessQuirk{"AnswersInPieces", {"--fault", kInPieces}},
                      SHarmlessQuirk{"BusyboxOffers", {"--telnet-offers", "busybox"}},
                      SHarmlessQuirk{"InetutilsOffers", {"--telnet-offers", "inetutils"}}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace stress
