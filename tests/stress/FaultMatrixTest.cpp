// Every way a router connection can go wrong, end to end over loopback through the session
// thread, the real model registry and a real driver: the exit code the session ends with, the
// history entry it leaves, the memory it takes on the way, and a next session that works.
#include "tests/stress/ResidentMemory.h"
#include "tests/stress/StressSession.h"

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
        settings.Update(0, 0, 72, 1, 1000, 10, address, kModel, "secret", 0, 0, "admin", 0, 1);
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

        std::vector<std::string> histories;
        for (unsigned id : fault.histories)
            histories.push_back(HistoryEntry(id));
        EXPECT_EQ(session.Entries("history "), histories);
        EXPECT_EQ(session.recorder.Count("cleared"), fault.cleared ? 1u : 0u);
        EXPECT_EQ(session.Entries("failure "),
                  std::vector<std::string>{"failure " + std::to_string(fault.exitCode)});
        EXPECT_EQ(session.Entries("ended "),
                  std::vector<std::string>{"ended " + std::to_string(fault.exitCode)});
        EXPECT_FALSE(session.recorder.TimerRuns());
        EXPECT_LT(memory.Growth(), kMemoryBound);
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
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace stress
