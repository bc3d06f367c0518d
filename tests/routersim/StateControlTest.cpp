/*
 * Drives a simulated router from two sides and checks that they agree: control lines, start
 * options or a scenario file change its state, and commands typed in a telnet session read that
 * state back. The fixture starts the process, logs in and keeps both objects for the test body, so
 * Start has to come before Ask or Control. Most checks cut one figure out of an answer by its
 * label. Frozen routers allow exact values, while the running ones are checked against ranges
 * around the time slept.
 */
#include "tests/routersim/SimConsoles.h"
#include "tests/routersim/TelnetTestClient.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace simtest;

namespace {

// Has to match the prompt of the MenuUserName console that Start uses, or each Ask would wait
// until its timeout.
const std::string kPrompt = "AAM6000BI> ";

// A menu console router logged in to its command prompt.
class RouterState : public testing::Test
{
protected:
    void Start(const std::vector<std::string>& extra, bool frozen = true)
    {
        std::vector<std::string> arguments = RouterArguments(ConsoleNamed("MenuUserName"), extra);
        // RouterArguments puts its own "--frozen" in front of the extra arguments, so the search
        // finds it and erase gets a valid position.
        if (!frozen)
            arguments.erase(std::find(arguments.begin(), arguments.end(), "--frozen"));
        sim = std::make_unique<CSimulatorProcess>(arguments, true);
        ASSERT_TRUE(sim->Running());
        client = std::make_unique<CTelnetTestClient>(sim->Port());
        // Logging in here leaves the session at the prompt with nothing unread, which is the state
        // Ask expects.
        std::string failure;
        ASSERT_TRUE(ReachPrompt(*client, ConsoleNamed("MenuUserName"), failure)) << failure;
    }
    std::string Ask(const std::string& command) { return client->Exchange(command, kPrompt); }
    void Control(const std::string& line) { ASSERT_TRUE(sim->Command(line)) << sim->LastAnswer(); }

    // The figure after `label` up to the next blank or line end.
    static std::string FigureAfter(const std::string& answer, const std::string& label)
    {
        const auto at = answer.find(label);
        if (at == std::string::npos)
            return {};
        const auto begin = answer.find_first_not_of(' ', at + label.size());
        return answer.substr(begin, answer.find_first_of(" \r", begin) - begin);
    }
    static long long Counter(const std::string& answer, const std::string& label)
    {
        const std::string figure = FigureAfter(answer, label);
        // A missing label gives -1, so it cannot pass for a counter that stands at 0.
        return figure.empty() ? -1 : std::atoll(figure.c_str());
    }

    // Declared before the client and so destroyed after it: the connection closes while the
    // process object still exists.
    std::unique_ptr<CSimulatorProcess> sim;
    std::unique_ptr<CTelnetTestClient> client;
};

const std::string kConnected = "PPP 1: Connected time      :";
const std::string kReceived = "PPP 1: Received            :";
const std::string kTransmitted = "PPP 1: Transmitted         :";
const std::string kAddress = "IP address=";

} // namespace

// One session runs through the whole test and each block builds on the state left by the one
// before, so the order of the control lines matters.
TEST_F(RouterState, ControlCommandsShowUpInTheNextAnswers)
{
    Start({});
    Control("set ppp down");
    std::string ppp = Ask("ppp 1 info all");
    // While the link is down the answer has no connection time line at all, and the local address
    // reads 0.0.0.0.
    EXPECT_EQ(ppp.find(kConnected), std::string::npos) << ppp;
    EXPECT_NE(ppp.find("local options : IP address=0.0.0.0\r\n"), std::string::npos) << ppp;

    Control("set line down");
    EXPECT_EQ(Ask("bsp status").find("MODEM CONNECT."), std::string::npos);
    Control("set line up");
    Control("set down-rate 1024");
    Control("set up-rate 256");
    EXPECT_NE(Ask("bsp status")
                  .find("MODEM CONNECT.\r\n  Line mode ........ G.992.1 Annex A\r\n"
                        "  Download: 1024 Kbps   Upload: 256 Kbps\r\n"),
              std::string::npos);

    // The link coming back is a new connection: its age and counters start again.
    Control("set ppp up");
    ppp = Ask("ppp 1 info all");
    EXPECT_EQ(FigureAfter(ppp, kConnected), "0:00:00") << ppp;
    EXPECT_EQ(Counter(ppp, kReceived), 0);

    Control("set bytes-down 5000");
    Control("set bytes-up 700");
    // 90061 seconds are 86400 + 3600 + 60 + 1, one of each unit, so the expected 1:01:01:01 shows
    // every field in use.
    Control("set connected-seconds 90061");
    Control("set ip 198.51.100.7");
    ppp = Ask("ppp 1 info all");
    EXPECT_EQ(FigureAfter(ppp, kConnected), "1:01:01:01") << ppp;
    EXPECT_EQ(Counter(ppp, kReceived), 5000);
    EXPECT_EQ(Counter(ppp, kTransmitted), 700);
    // The longer label ties the address to the local options, because FigureAfter takes the first
    // match in the answer.
    EXPECT_EQ(FigureAfter(ppp, "local options : " + kAddress), "198.51.100.7");

    Control("set network 77");
    Control("set processor 5");
    const std::string chips = Ask("chips cpu");
    EXPECT_NE(chips.find("NP     77%\r\n"), std::string::npos) << chips;
    EXPECT_NE(chips.find("PP     5%\r\n"), std::string::npos) << chips;
    Control("set uptime 59");
    EXPECT_NE(Ask("uptime").find(" up 59 seconds\r\n"), std::string::npos);

    // The counters stand at 5000 and 700 here, so the zeros below can only come from the
    // reconnect.
    Control("reconnect");
    ppp = Ask("ppp 1 info all");
    EXPECT_EQ(FigureAfter(ppp, kConnected), "0:00:00");
    EXPECT_EQ(Counter(ppp, kReceived), 0);
    EXPECT_EQ(Counter(ppp, kTransmitted), 0);
}

TEST_F(RouterState, BadControlCommandsAreRefusedWithAReason)
{
    Start({});
    // Covers unknown words, a missing value, surplus text, a sign, trailing characters, malformed
    // addresses and values just out of range, such as 256 in an address. The twenty nines exceed
    // what 64 bits can hold, so they must be refused and not wrapped.
    for (const char* line :
         {"set line sideways", "set down-rate -1", "set down-rate 12a", "set ip 1.2.3",
          "set ip 256.1.1.1", "set ip 1.2.3.4.", "set network 101", "set nothing 1", "set uptime",
          "set bytes-down 99999999999999999999", "frobnicate", "fault sometimes", "reconnect now",
          "fault drop-after=x"}) {
        EXPECT_FALSE(sim->Command(line)) << line;
        // Searching backwards from position 0 matches only at the start of the answer, so this
        // tests for a prefix.
        EXPECT_EQ(sim->LastAnswer().rfind("error: ", 0), 0u) << line << ": " << sim->LastAnswer();
    }
    // The router is unchanged and still answers.
    EXPECT_NE(Ask("ppp 1 info all").find(kConnected + " 1:02:03\r\n"), std::string::npos);
}

TEST_F(RouterState, CountersAndConnectionTimeGrowWithRealTimeUnlessFrozen)
{
    Start({"--down-speed", "1000000", "--up-speed", "10000", "--bytes-down", "0", "--bytes-up", "0",
           "--connected-seconds", "10", "--uptime-seconds", "100"},
          false);
    // Taken before the first question, so elapsed covers both exchanges and is no shorter than the
    // time between the two readings.
    const auto start = std::chrono::steady_clock::now();
    const std::string before = Ask("ppp 1 info all");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const std::string after = Ask("ppp 1 info all");
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long grown = Counter(after, kReceived) - Counter(before, kReceived);
    // The sleep of 1.2 s at 1000000 per second should add about 1200000, and the lower bound of
    // 1100000 leaves room for rounding. The upper bound follows the measured time, so a slow
    // machine does not fail the test: 1.3 s elapsed allows up to 1500000.
    EXPECT_GT(grown, 1000000 * 1.1);
    EXPECT_LT(grown, 1000000 * (elapsed + 0.2));
    EXPECT_NE(FigureAfter(after, kConnected), FigureAfter(before, kConnected));
    EXPECT_NE(Ask("uptime").find("up 1 minute, 4"), std::string::npos); // 100 s + about 1.2 s
}

TEST_F(RouterState, FrozenFiguresStayExactlyAsSet)
{
    Start({"--bytes-down", "42", "--connected-seconds", "61"});
    // Longer than a second, so a clock that was still running would show 0:01:02 instead of
    // 0:01:01.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const std::string ppp = Ask("ppp 1 info all");
    EXPECT_EQ(FigureAfter(ppp, kConnected), "0:01:01");
    EXPECT_EQ(Counter(ppp, kReceived), 42);
}

TEST_F(RouterState, PeriodicReconnectRestartsTheConnection)
{
    // The counter starts at 50000000, far above the limit checked below, so a low reading proves
    // that the restart cleared it. With a restart after 1 s, a reading at about 1.3 s finds some
    // 300000.
    Start({"--reconnect-every", "1", "--connected-seconds", "0", "--down-speed", "1000000",
           "--bytes-down", "50000000"},
          false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    const std::string ppp = Ask("ppp 1 info all");
    EXPECT_EQ(FigureAfter(ppp, kConnected), "0:00:00") << ppp;
    EXPECT_LT(Counter(ppp, kReceived), 1000000) << ppp;
}

TEST_F(RouterState, ScenarioStepsApplyAtTheirTime)
{
    CTempDir folder;
    const std::string scenario = folder.File("scenario.txt");
    // The later step is written first, between a comment and a blank line, so the file checks both
    // that these lines are skipped and that steps run by time and not by position.
    CTempDir::WriteFile(scenario, "# take the link down, then change the address\n"
                                  "0.3 set ppp down\n"
                                  "\n"
                                  "0.2 set ip 192.0.2.9\n");
    Start({"--scenario", scenario});
    // This answer has to arrive before the link goes down, so nothing slow may be put between
    // Start and this line.
    EXPECT_NE(Ask("ppp 1 info all").find(kConnected), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    const std::string ppp = Ask("ppp 1 info all");
    EXPECT_EQ(ppp.find(kConnected), std::string::npos) << ppp;
    EXPECT_NE(sim->Log().find("control \"set ip 192.0.2.9\""), std::string::npos);
    // Compares positions in the log: the address step, due at 0.2, must have been logged before
    // the link step, due at 0.3.
    EXPECT_LT(sim->Log().find("set ip"), sim->Log().find("set ppp down"));
}
