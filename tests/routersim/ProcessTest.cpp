/*
 * Tests the simulator as a program: its help text, exit codes, error messages and the ways it
 * ends. Command lines that finish by themselves go through a shell in RunToEnd, which collects the
 * output and the exit code. Tests that need a live simulator use CSimulatorProcess with a Telnet
 * client, end it by the quit command or by Stop, and check both the exit status and what the
 * client sees.
 */
#include "tests/routersim/SimConsoles.h"
#include "tests/routersim/TelnetTestClient.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

using namespace simtest;

namespace {

// Runs the simulator to its end with `arguments` (shell-quoted by the caller); its exit code
// and what it printed.
int RunToEnd(const std::string& arguments, std::string& output)
{
    // Standard input is at its end from the start, and error messages are merged into the
    // collected output. If arguments holds several shell commands, these redirections apply to the
    // last of them.
    const std::string command =
        std::string("'") + CORVALINK_ROUTERSIM_PATH + "' " + arguments + " </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t got;
    // Reads until the end of the output before closing the pipe. A program that printed more than
    // the pipe holds would otherwise be stuck or be ended by SIGPIPE, and its exit code lost.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    // The result -1 stands for an end other than a normal exit, and also for a failed popen. It
    // cannot be confused with an exit code, which is 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(Process, HelpListsEveryOptionFaultAndModel)
{
    std::string help;
    ASSERT_EQ(RunToEnd("--help", help), 0);
    // A list kept by hand, so a new option or fault is covered only once it is added here. The
    // model names include their quotes, so a longer name that merely contains one of them does not
    // match.
    for (const char* text : {"--model",
                             "--login-form",
                             "--user",
                             "--password",
                             "--bind",
                             "--port",
                             "--telnet-offers",
                             "--negotiation-timeout-ms",
                             "--restart-downtime-ms",
                             "--line",
                             "--ppp",
                             "--down-rate",
                             "--up-rate",
                             "--bytes-down",
                             "--bytes-up",
                             "--down-speed",
                             "--up-speed",
                             "--connected-seconds",
                             "--uptime-seconds",
                             "--network-load",
                             "--processor-load",
                             "--ip",
                             "--reconnect-every",
                             "--clock",
                             "--frozen",
                             "--fault",
                             "--seed",
                             "--log",
                             "--scenario",
                             "chunked",
                             "missing-label=",
                             "silent-prompt=",
                             "drop-after=",
                             "wrong-password",
                             "garbage=",
                             "set connected-seconds",
                             "clear-faults",
                             "\"ASUS AAM6000BI\"",
                             "\"Efficient Networks 5861\"",
                             "\"NetGear DM602\"",
                             "\"SAR715-PV-W\""})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

TEST(Process, BadCommandLinesEndWithUsageError)
{
    // Each entry is wrong in its own way: a model name with a trailing space or in lower case, a
    // port above 65535, an address of five parts, or "--ip" at the end without its value.
    for (const char* arguments :
         {"--model 'SAR715-PV '", "--model sar703", "--model SAR703 --login-form user-name",
          "--port 70000", "--bind 0.0.0.0.1", "--line maybe", "--fault nonsense", "--frozen --ip",
          "--no-such-option", "--scenario /nonexistent/scenario.txt"}) {
        std::string output;
        EXPECT_EQ(RunToEnd(arguments, output), 2) << arguments;
        // Exit code 2 alone could come from elsewhere, the shell included, so the message must
        // also carry the program's own name.
        EXPECT_NE(output.find("corvalink-routersim: "), std::string::npos) << output;
    }
}

TEST(Process, ABadScenarioLineIsNamed)
{
    CTempDir folder;
    const std::string scenario = folder.File("bad.txt");
    CTempDir::WriteFile(scenario, "1 set ppp down\nsoon set ppp up\n");
    std::string output;
    EXPECT_EQ(RunToEnd("--scenario '" + scenario + "'", output), 2);
    EXPECT_NE(output.find("bad.txt:2:"), std::string::npos) << output;
}

TEST(Process, QuitEndsTheSimulatorAndItsConnections)
{
    const SConsole& console = ConsoleNamed("HomeShell");
    CSimulatorProcess sim(RouterArguments(console));
    ASSERT_TRUE(sim.Running());
    // Kept in a variable because it is used again after the simulator has quit.
    const unsigned short port = sim.Port();
    CTelnetTestClient client(port);
    ASSERT_TRUE(client.WaitFor("password: "));
    EXPECT_TRUE(sim.Command("quit"));
    EXPECT_TRUE(client.WaitForClose());
    bool refused = false;
    // The client may see its connection close slightly before the port stops accepting, so new
    // connections are tried up to 100 times, 10 ms apart, until one is refused.
    for (int i = 0; i < 100 && !refused; ++i) {
        refused = !CTelnetTestClient(port).Connected();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(refused);
    // A command to a simulator that has gone fails; it does not end the test with SIGPIPE.
    EXPECT_FALSE(sim.Command("set ppp down"));
    // The status has the form waitpid gives, hence the macros. It must show a normal exit with
    // code 0, not an end by signal.
    const int status = sim.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Process, TermSignalEndsCleanlyWithClientsConnected)
{
    const SConsole& console = ConsoleNamed("GetCommand");
    CSimulatorProcess sim(RouterArguments(console, {"--fault", "chunked"}), true);
    ASSERT_TRUE(sim.Running());
    CTelnetTestClient client(sim.Port());
    // Leaves the client in the middle of a login, so the simulator is stopped with a dialogue
    // still open.
    ASSERT_TRUE(client.WaitFor("login: "));
    const auto start = std::chrono::steady_clock::now();
    const int status = sim.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The time includes the whole of Stop. An exit that waited for the client to finish or time
    // out would go past the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(client.WaitForClose());
}

TEST(Process, StandardInputClosingEndsItOnlyWhenAsked)
{
    std::string output;
    // Port 0 lets the system choose a free port. RunToEnd supplies the end of input, so the
    // simulator ends at once and the call returns.
    EXPECT_EQ(RunToEnd("--port 0 --quit-on-eof", output), 0);
    // rfind with position 0 can match at the very start only, so the port line must be the first
    // thing printed.
    EXPECT_EQ(output.rfind("PORT ", 0), 0u) << output;
    // Without the option the router goes on serving: a shell starts it in the background, with
    // standard input at its end, and finds it still running.
    output.clear();
    // "kill -0" sends no signal and just tests that the process exists. The plain kill then ends
    // it, and "wait" yields the simulator's own exit code, which the last echo prints. The shell
    // itself returns the status of that echo, so the code 0 expected here says nothing about the
    // simulator.
    EXPECT_EQ(RunToEnd("--port 0 & pid=$!; sleep 0.3; kill -0 $pid && echo running; kill $pid; "
                       "wait $pid; echo ended $?",
                       output),
              0);
    EXPECT_NE(output.find("running"), std::string::npos) << output;
    EXPECT_NE(output.find("ended 0"), std::string::npos) << output;
}
