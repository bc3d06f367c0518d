/*
 * Plays the login dialogues of the simulated consoles, with right and wrong credentials. Tests
 * over all consoles take their steps, prompts and retry text from SConsole, while the single tests
 * below spell out one console's exact text. Consoles differ in where they first check a password,
 * at login or on entering the command line, and RefusedAnswer hides that difference from the
 * tests. Some tests also read the simulator's log, to see what it recorded about a password.
 */
#include "tests/routersim/SimConsoles.h"
#include "tests/routersim/TelnetTestClient.h"
#include "tests/support/SimulatorProcess.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

class Login : public testing::TestWithParam<SConsole>
{
};

// Sends `password` where the console first checks one, expects it refused, and returns what
// came back.
std::string RefusedAnswer(CTelnetTestClient& client, const SConsole& console,
                          const std::string& password)
{
    std::string failure;
    // An empty login means that the connection is let in without a check, and the password is
    // first asked for by the enter steps.
    const bool checksAtLogin = !console.login.empty();
    EXPECT_TRUE(RunSteps(client, console.login, checksAtLogin ? password : kPassword, failure))
        << failure;
    if (!checksAtLogin) {
        EXPECT_TRUE(client.WaitFor(console.loggedIn)) << client.Take();
        // Drops the text received so far, so what is returned later starts after the greeting.
        client.Take();
        EXPECT_TRUE(RunSteps(client, console.enter, password, failure)) << failure;
    }
    EXPECT_TRUE(client.WaitFor(console.retry)) << client.Take();
    // Reads on for a moment after the retry text. A command prompt sent just behind it would
    // otherwise be missed by callers that check for its absence.
    client.ReadFor(100);
    return client.Take();
}

} // namespace

TEST_P(Login, RightCredentialsReachTheCommandPrompt)
{
    const SConsole& console = GetParam();
    CSimulatorProcess sim(RouterArguments(console), true);
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    std::string failure;
    ASSERT_TRUE(ReachPrompt(client, console, failure)) << failure;
    // The password is never written to the log, only whether it was right.
    EXPECT_EQ(sim.Log().find(kPassword + "\""), std::string::npos) << sim.Log();
    // Also shows that the log was really captured. With an empty log the check above would pass
    // without proving anything.
    EXPECT_NE(sim.Log().find("password accepted"), std::string::npos) << sim.Log();
}

TEST_P(Login, WrongPasswordIsAskedAgainAndNeverLetIn)
{
    const SConsole& console = GetParam();
    CSimulatorProcess sim(RouterArguments(console), true);
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    const std::string answer = RefusedAnswer(client, console, kWrongPassword);
    EXPECT_EQ(answer.find(console.prompt), std::string::npos) << answer;
    // The log comes from another process and may lag behind the answer on the connection, so it is
    // waited for.
    EXPECT_TRUE(sim.WaitForLog("password refused"));
}

TEST_P(Login, WrongPasswordFaultRefusesEvenTheRightOne)
{
    const SConsole& console = GetParam();
    CSimulatorProcess sim(RouterArguments(console, {"--fault", "wrong-password"}), true);
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    // The same password that gets in elsewhere. It is the fault, not the input, that must cause
    // the refusal.
    const std::string answer = RefusedAnswer(client, console, kPassword);
    EXPECT_EQ(answer.find(console.prompt), std::string::npos) << answer;
}

INSTANTIATE_TEST_SUITE_P(Consoles, Login, testing::ValuesIn(Consoles()),
                         [](const auto& test) { return test.param.name; });

TEST(LoginUserName, AWrongUserNameIsRefusedWithTheRightPassword)
{
    for (const char* name :
         {"MenuUserName", "ConsoleEnable", "RemoteStatsUsername", "GetCommand"}) {
        SCOPED_TRACE(name);
        const SConsole& console = ConsoleNamed(name);
        // The mismatch is made on the simulator's side: it is told to expect another name, while
        // the client goes through its usual login steps with the right password.
        CSimulatorProcess sim(RouterArguments(console, {"--user", "someone-else"}));
        ASSERT_TRUE(sim.Running());
        CTelnetTestClient client(sim.Port());
        std::string failure;
        ASSERT_TRUE(RunSteps(client, console.login, kPassword, failure)) << failure;
        EXPECT_TRUE(client.WaitFor(console.retry));
        EXPECT_EQ(client.Take().find(console.loggedIn), std::string::npos);
    }
}

TEST(LoginFailures, ThreeInARowCloseTheConnection)
{
    const SConsole& console = ConsoleNamed("HomeShell");
    CSimulatorProcess sim(RouterArguments(console));
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    ASSERT_TRUE(client.WaitFor("password: "));
    // The three lines are sent without waiting for a new question in between, so the simulator
    // must also count attempts that were typed ahead.
    for (int attempt = 0; attempt < 3; ++attempt)
        client.Send(kWrongPassword + "\r\n");
    EXPECT_TRUE(client.WaitForClose());
    // The text received before the close can still be taken afterwards, so the parting message is
    // checked last.
    EXPECT_NE(client.Take().find("Too many login failures."), std::string::npos);
}

TEST(LoginEcho, UserNamesAreEchoedPasswordsAreNot)
{
    const SConsole& console = ConsoleNamed("GetCommand");
    CSimulatorProcess sim(RouterArguments(console));
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    ASSERT_TRUE(client.WaitFor("DM602 login: "));
    // Compared as a whole: the typed name comes back, then the line end and the next question,
    // with nothing else between them.
    EXPECT_EQ(client.Exchange(kUser, "password: "), kUser + "\r\npassword: ");
    const std::string afterPassword = client.Exchange(kPassword, "DM602 $ ");
    EXPECT_EQ(afterPassword.find(kPassword), std::string::npos) << afterPassword;
    // The Enter is still answered by a line end, though the password typed before it is not shown.
    EXPECT_EQ(afterPassword.substr(0, 2), "\r\n");
}

TEST(LoginMenu, TheMenuKeyNeedsNoEnterAndAnEnterAfterItIsHarmless)
{
    const SConsole& console = ConsoleNamed("MenuPasswordOnly");
    CSimulatorProcess sim(RouterArguments(console));
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    std::string failure;
    ASSERT_TRUE(RunSteps(client, console.login, kPassword, failure)) << failure;
    ASSERT_TRUE(client.WaitFor("Enter Your Selection[1-9]: "));
    client.Take();
    // Sent without CR LF, unlike every other input in this file. The password question must follow
    // from the key alone.
    client.Send("9");
    ASSERT_TRUE(client.WaitFor("Enter PASSWORD: "));
    EXPECT_EQ(client.Take(), "9\r\nEnter PASSWORD: ");
    // A person presses Enter after the key: the console asks again rather than failing.
    client.Send("\r\n");
    // The first question was already taken above, so this can only match a new one.
    ASSERT_TRUE(client.WaitFor("Enter PASSWORD: "));
    client.Send(kPassword + "\r\n");
    EXPECT_TRUE(client.WaitFor("AAM6000EV> "));
}
