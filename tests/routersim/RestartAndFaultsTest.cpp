/*
 * Checks what clients see when the simulated router restarts, when faults are switched on and when
 * several clients connect at once. The restart tests follow a connection through its close, the
 * refused connections during the downtime and a new login. The fault tests start the simulator
 * with a --fault option, or send it a command while it runs, and compare the answers with the
 * normal ones. Each test starts a simulator of its own, so no fault carries over to the next.
 */
#include "tests/routersim/SimConsoles.h"
#include "tests/routersim/TelnetTestClient.h"
#include "tests/support/SimulatorProcess.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace simtest;

namespace {

// Used both as the simulator's setting and as the basis of the lower limit on the measured time.
constexpr int kDowntimeMs = 300;

struct SRestartCase
{
    std::string console;
    std::string command;
    std::string uptimeCommand; // its answer shows the uptime
    std::string freshUptime;   // what it shows right after a boot
};

class Restart : public testing::TestWithParam<SRestartCase>
{
};

// Uses EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed
// login the caller still gets a client and goes on with it. The caller owns the client, and the
// connection is meant to outlive this call.
std::unique_ptr<CTelnetTestClient> LoggedIn(const CSimulatorProcess& sim, const SConsole& console)
{
    auto client = std::make_unique<CTelnetTestClient>(sim.Port());
    std::string failure;
    EXPECT_TRUE(ReachPrompt(*client, console, failure)) << failure;
    return client;
}

} // namespace

TEST_P(Restart, DropsTheConnectionRefusesNewOnesThenBootsAfresh)
{
    const SRestartCase& restart = GetParam();
    const SConsole& console = ConsoleNamed(restart.console);
    CSimulatorProcess sim(
        RouterArguments(console, {"--restart-downtime-ms", std::to_string(kDowntimeMs)}), true);
    ASSERT_TRUE(sim.Running());
    auto client = LoggedIn(sim, console);
    client->Send(restart.command + "\r\n");
    ASSERT_TRUE(client->WaitForClose());
    // Taken once the client has noticed the close, so slightly after the router went down. The
    // measured downtime can come out a little short for that reason.
    const auto closed = std::chrono::steady_clock::now();
    EXPECT_FALSE(CTelnetTestClient(sim.Port()).Connected()) << "accepted during the downtime";

    std::unique_ptr<CTelnetTestClient> again;
    // Tries again every 20 ms for at most 3 seconds. A refused client is replaced by a new one in
    // the next round, and the one that got through stays in again for the login below.
    while (std::chrono::steady_clock::now() - closed < std::chrono::seconds(3)) {
        again = std::make_unique<CTelnetTestClient>(sim.Port());
        if (again->Connected())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(again && again->Connected());
    // At least 250 ms must have passed: the 300 ms asked for, less 50 ms for the late start of the
    // clock.
    EXPECT_GE(std::chrono::steady_clock::now() - closed,
              std::chrono::milliseconds(kDowntimeMs - 50));
    std::string failure;
    ASSERT_TRUE(ReachPrompt(*again, console, failure)) << failure;
    // A new login is needed first, as the restarted router knows nothing of the earlier session.
    // The answer must show the state right after a boot, not the uptime the simulator was started
    // with.
    const std::string answer = again->Exchange(restart.uptimeCommand, console.prompt);
    EXPECT_NE(answer.find(restart.freshUptime), std::string::npos) << answer;
    EXPECT_TRUE(sim.WaitForLog("restart: accepting connections again"));
}

// The last two fields are the question asked after the restart and the text its answer must hold.
// Not every row shows an uptime: PortAtm checks the downstream rate instead, and RemoteStatsLogin
// the connected time, which must be back at 0:00:00.
INSTANTIATE_TEST_SUITE_P(
    Dialects, Restart,
    testing::Values(SRestartCase{"MenuUserName", "restart", "uptime", " up 0 seconds\r\n"},
                    SRestartCase{"HomeShell", "restart", "system", "system is up 0 seconds\r\n"},
                    SRestartCase{"PortAtm", "system restart", "port atm show", "= 8128\r\n"},
                    SRestartCase{"RemoteStatsLogin", "reboot", "remote stats",
                                 "On port ATM-VC/2..................... 0:00:00 "},
                    SRestartCase{"GetCommand", "reboot", "get system",
                                 "UpTime(HH:MM:SS): 00:00:00\r\n"}),
    [](const auto& test) { return test.param.console; });

TEST(Restart, FromTheControlChannelEndsEveryConnection)
{
    const SConsole& console = ConsoleNamed("HomeShell");
    CSimulatorProcess sim(RouterArguments(console, {"--restart-downtime-ms", "200"}));
    ASSERT_TRUE(sim.Running());
    // Two sessions, neither of which sends the restart command itself. Both must still be closed.
    auto first = LoggedIn(sim, console);
    auto second = LoggedIn(sim, console);
    EXPECT_TRUE(sim.Command("restart"));
    EXPECT_TRUE(first->WaitForClose());
    EXPECT_TRUE(second->WaitForClose());
}

namespace {

// The whole dialogue of a session as the client saw it, with the faults given.
std::string Transcript(const std::vector<std::string>& faults)
{
    const SConsole& console = ConsoleNamed("RemoteStatsUsername");
    std::vector<std::string> extra;
    // Each fault becomes an option pair of its own, so {"chunked"} gives "--fault chunked" and an
    // empty list adds nothing.
    for (const std::string& fault : faults)
        extra.insert(extra.end(), {"--fault", fault});
    CSimulatorProcess sim(RouterArguments(console, extra));
    CTelnetTestClient client(sim.Port());
    std::string failure;
    // Runs the login steps directly and then takes the text up to the greeting, so that this part
    // of the session is compared as well.
    EXPECT_TRUE(RunSteps(client, console.login, kPassword, failure)) << failure;
    EXPECT_TRUE(client.WaitFor(console.loggedIn));
    std::string transcript = client.Take();
    for (const char* command : {"ifs", "remote stats", "ipifs", "time"})
        transcript += client.Exchange(command, console.prompt);
    return transcript;
}

} // namespace

TEST(Faults, ChunkedAnswersCarryTheSameBytes)
{
    // The two transcripts come from separate runs of the simulator. They can be equal only because
    // its figures do not depend on when they are asked for.
    const std::string whole = Transcript({});
    const std::string chunked = Transcript({"chunked"});
    EXPECT_EQ(chunked, whole);
    // Makes sure that real answers were compared. Two sessions that failed in the same way would
    // also be equal.
    EXPECT_NE(whole.find("Total bytes out...................... 12345678\r\n"), std::string::npos);
}

TEST(Faults, ChunkedAnswersArriveInSmallPieces)
{
    const SConsole& console = ConsoleNamed("HomeShell");
    CSimulatorProcess sim(RouterArguments(console, {"--fault", "chunked"}));
    ASSERT_TRUE(sim.Running());
    auto client = LoggedIn(sim, console);
    // Both counts are taken after the login, so only the reads and bytes of the one command are
    // measured.
    const int readsBefore = client->Reads();
    const size_t bytesBefore = client->Raw().size();
    client->Exchange("ppp 1 info all", console.prompt);
    // The limit below is one read for every 20 bytes. An answer of 600 bytes must take more than
    // 30 reads, while pieces of at most 7 bytes make at least 86 of them, which leaves room for
    // several arriving together.
    const size_t bytes = client->Raw().size() - bytesBefore;
    // Pieces of 1 to 7 bytes: even if a slow reader catches a few at once, there are many reads.
    EXPECT_GT(client->Reads() - readsBefore, static_cast<int>(bytes / 20)) << bytes << " bytes";
}

TEST(Faults, DropAfterClosesOnceThatManyCommandsWereAnswered)
{
    const SConsole& console = ConsoleNamed("HomeShell");
    CSimulatorProcess sim(RouterArguments(console, {"--fault", "drop-after=2"}), true);
    ASSERT_TRUE(sim.Running());
    auto client = LoggedIn(sim, console);
    // The login does not count towards the limit of 2, so this is the first command and the
    // connection must still be open after it.
    EXPECT_NE(client->Exchange("chips cpu", console.prompt).find("NP"), std::string::npos);
    EXPECT_FALSE(client->PeerClosed());
    // The second command is answered in full before the close. Dropping the connection on receipt
    // of it would lose this text.
    EXPECT_NE(client->Exchange("system", console.prompt).find("system is up"), std::string::npos);
    EXPECT_TRUE(client->WaitForClose());
    EXPECT_TRUE(sim.WaitForLog("dropping the connection after 2 commands"));
}

TEST(Faults, MissingLabelLeavesOutItsLineOnly)
{
    const SConsole& console = ConsoleNamed("HomeShell");
    // The label is given with its padding and colon, just as the answer prints it.
    CSimulatorProcess sim(
        RouterArguments(console, {"--fault", "missing-label=PPP 1: Connected time      :"}));
    ASSERT_TRUE(sim.Running());
    auto client = LoggedIn(sim, console);
    const std::string answer = client->Exchange("ppp 1 info all", console.prompt);
    EXPECT_EQ(answer.find("Connected time"), std::string::npos) << answer;
    // Other lines of the same answer must still be there, so the fault has removed one line and
    // not the whole block.
    EXPECT_NE(answer.find("PPP 1: Received            : 123456789 bytes\r\n"), std::string::npos);
    EXPECT_NE(answer.find("PPP 1: Status              : Connected\r\n"), std::string::npos);
}

TEST(Faults, SilentPromptKeepsBackOnlyThatCommandsPrompt)
{
    const SConsole& console = ConsoleNamed("HomeShell");
    CSimulatorProcess sim(RouterArguments(console, {"--fault", "silent-prompt=chips cpu"}));
    ASSERT_TRUE(sim.Running());
    auto client = LoggedIn(sim, console);
    client->Send("chips cpu\r\n");
    // Waits for the last expected line of the answer first. The listening time that follows then
    // covers just the moment when the prompt would come.
    ASSERT_TRUE(client->WaitFor("PP     3%\r\n"));
    client->ReadFor(150);
    EXPECT_EQ(client->Take().find(console.prompt), std::string::npos);
    // The next command gets its prompt as usual, so the session is still usable and the fault is
    // tied to the one command.
    EXPECT_NE(client->Exchange("system", console.prompt).find(console.prompt), std::string::npos);
}

TEST(Faults, GarbageAnswersWithoutTelnetCommandsAndThenThePrompt)
{
    const SConsole& console = ConsoleNamed("HomeShell");
    CSimulatorProcess sim(RouterArguments(console, {"--fault", "garbage=system"}));
    ASSERT_TRUE(sim.Running());
    auto client = LoggedIn(sim, console);
    // Marks where the answer begins in the raw stream. The bytes before it may hold Telnet
    // negotiation from the login, which must not count in the search below.
    const size_t before = client->Raw().size();
    const std::string answer = client->Exchange("system", console.prompt);
    EXPECT_EQ(answer.find("system is up"), std::string::npos);
    // The size includes the echo and the prompt around the garbage.
    EXPECT_GE(answer.size(), 48u);
    // 0xFF introduces a Telnet command. One inside the garbage would be taken for negotiation and
    // not for text.
    EXPECT_EQ(client->Raw().find('\xff', before), std::string::npos);
}

TEST(Faults, CanBeAddedAndClearedWhileRunning)
{
    const SConsole& console = ConsoleNamed("HomeShell");
    CSimulatorProcess sim(RouterArguments(console));
    ASSERT_TRUE(sim.Running());
    auto client = LoggedIn(sim, console);
    // Asserted, because the check that follows says nothing if the fault was not accepted.
    ASSERT_TRUE(sim.Command("fault missing-label=NP"));
    EXPECT_EQ(client->Exchange("chips cpu", console.prompt).find("NP"), std::string::npos);
    ASSERT_TRUE(sim.Command("clear-faults"));
    // The same connection is used throughout, so both changes must reach a session that is already
    // logged in.
    EXPECT_NE(client->Exchange("chips cpu", console.prompt).find("NP     12%"), std::string::npos);
}

TEST(Connections, SeveralClientsAtOnceEachGetTheirOwnDialogue)
{
    const SConsole& console = ConsoleNamed("ConsoleEnable");
    CSimulatorProcess sim(RouterArguments(console, {"--fault", "chunked"}));
    ASSERT_TRUE(sim.Running());
    constexpr int kClients = 5;
    // Atomic because the client threads add to it at the same time.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        // Captures by reference, which holds because the threads are joined before sim, console
        // and good go out of scope. A client that fails returns early without being counted, so
        // the total at the end reveals it.
        threads.emplace_back([&] {
            CTelnetTestClient client(sim.Port());
            std::string failure;
            if (!ReachPrompt(client, console, failure))
                return;
            const std::string rate = client.Exchange("adsl show rate", console.prompt);
            // Two Enters are sent in one go: the first ends the command and the second activates
            // the console.
            client.Send("console enable\r\n\r\n");
            if (!client.WaitFor("SAR705(console)> "))
                return;
            const std::string ppp = client.Exchange("ppp 1 info all", "SAR705(console)> ");
            if (rate.find("Downstream Bit Rate : 8128 Kbps\r\n") != std::string::npos &&
                ppp.find("PPP 1: Connected time      : 1:02:03\r\n") != std::string::npos)
                ++good;
        });
    }
    // Joining comes before the count is read, so no client is still at work when the total is
    // compared.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), kClients);
}
