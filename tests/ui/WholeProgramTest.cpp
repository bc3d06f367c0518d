// The whole program: the built `corvalink`, copied into a folder of its own with a settings file
// beside it (as a user's copy would be), runs on the offscreen platform against the router
// simulator, polls, and ends on SIGTERM or SIGHUP as at a log-out. What it leaves on disk is
// checked: the history entries byte for byte, the settings file, the log-on entry.

#include "core/HistoryLog.h"
#include "core/RouterInfo.h"
#include "resources/StringIds.h"
#include "settings/Settings.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kModel = "ASUS AAM6000EV";
constexpr const char* kUser = "admin";
constexpr const char* kPassword = "s3cret pass";
constexpr const char* kAddress = "203.0.113.45";
// One poll of this model ends with this command.
constexpr const char* kPollEnd = "command \"uptime\"";
// The splash stays 5 s; the first poll follows the login.
constexpr int kFirstPollWaitMs = 20000;
constexpr int kEndWaitMs = 15000;

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

bool WaitForPolls(const CSimulatorProcess& sim, int polls, int timeoutMs = kFirstPollWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (Count(sim.Log(), kPollEnd) >= polls)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The program copied into a folder with its settings file, run as a child process.
class CProgram
{
public:
    explicit CProgram(unsigned short simulatorPort)
    {
        const std::string program = folder.File("corvalink");
        std::filesystem::copy_file(CORVALINK_PROGRAM_PATH, program);
        std::filesystem::create_directory(folder.File("runtime"));
        ::chmod(folder.File("runtime").c_str(), 0700);
        CSettings settings(folder.Path());
        // AutoLoad on: the program registers itself at start (in the test's own folder).
        settings.Update({.timerInterval = 1,
                         .address = "127.0.0.1:" + std::to_string(simulatorPort),
                         .model = kModel,
                         .password = kPassword,
                         .username = kUser});
        EXPECT_TRUE(settings.Save());
        settingsText = CTempDir::ReadFile(SettingsFile());
    }
    ~CProgram()
    {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }

    bool Start()
    {
        std::vector<std::string> variables = {
            "QT_QPA_PLATFORM=offscreen",
            "XDG_CONFIG_HOME=" + folder.File("config"),
            "XDG_RUNTIME_DIR=" + folder.File("runtime"),
            // Dates in the history are "%c" of this locale.
            "LC_ALL=C",
        };
        for (char** variable = environ; *variable; ++variable) {
            const std::string text = *variable;
            if (text.rfind("QT_", 0) != 0 && text.rfind("XDG_", 0) != 0 &&
                text.rfind("LC_", 0) != 0 && text.rfind("LANG", 0) != 0 &&
                text.rfind("DISPLAY", 0) != 0 && text.rfind("WAYLAND", 0) != 0)
                variables.push_back(text);
        }
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);

        const std::string program = folder.File("corvalink");
        const std::string output = folder.File("output.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const int result =
            posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0)
            child = -1;
        return result == 0;
    }

    // Sends `signalNumber` and waits for the program's end; its exit status, -1 on a timeout.
    int EndWith(int signalNumber)
    {
        ::kill(child, signalNumber);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                child = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    std::string SettingsFile() const { return folder.File("Corvalink.ini"); }
    std::string History() const { return CTempDir::ReadFile(folder.File("History.log")); }
    std::string Output() const { return CTempDir::ReadFile(folder.File("output.txt")); }

    CTempDir folder;
    std::string settingsText;
    pid_t child = -1;
};

// The history's entries, each with its ten lines.
std::vector<std::string> Entries(const std::string& history)
{
    std::vector<std::string> entries;
    const std::string end = "\r\n\r\n\r\n";
    std::size_t start = 0;
    for (std::size_t at = history.find(end); at != std::string::npos;
         at = history.find(end, start)) {
        entries.push_back(history.substr(start, at + end.size() - start));
        start = at + end.size();
    }
    EXPECT_EQ(start, history.size()) << "text after the last entry";
    return entries;
}

// The entry's last line: its event and, after "): ", the end time.
std::string EventLine(const std::string& entry)
{
    const std::size_t end = entry.size() - 6;
    return entry.substr(entry.rfind("\r\n", end - 1) + 2, end - entry.rfind("\r\n", end - 1) - 2);
}

// The end time of an entry, read back from its "%c" text.
std::time_t EndTime(const std::string& entry)
{
    const std::string line = EventLine(entry);
    const std::string text = line.substr(line.find("): ") + 3);
    std::tm parts{};
    const char* rest = ::strptime(text.c_str(), "%c", &parts);
    EXPECT_TRUE(rest && *rest == '\0') << text;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

void ExpectCleanEnd(const CProgram& program, int status)
{
    ASSERT_NE(status, -1) << "still running\n" << program.Output();
    EXPECT_TRUE(WIFEXITED(status)) << program.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << program.Output();
    // The settings file is as it was: nothing was changed, so nothing was written.
    EXPECT_EQ(CTempDir::ReadFile(program.SettingsFile()), program.settingsText);
    EXPECT_FALSE(CTempDir::Exists(program.folder.File("Corvalink.tmp")));
    EXPECT_FALSE(CTempDir::Exists(program.folder.File("Corvalink.old")));
}

std::vector<std::string> SimulatorArguments(std::vector<std::string> more)
{
    std::vector<std::string> arguments = {"--model",    kModel,    "--user", kUser,
                                          "--password", kPassword, "--ip",   kAddress};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(WholeProgramTest, ALogOutWhilePollingLeavesAnExactApplicationClosedEntry)
{
    // Frozen figures make the whole entry predictable.
    CSimulatorProcess sim(SimulatorArguments({"--frozen", "--connected-seconds", "3723",
                                              "--bytes-down", "10485760", "--bytes-up", "5242880"}),
                          true);
    ASSERT_TRUE(sim.Running());
    CProgram program(sim.Port());
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitForPolls(sim, 3)) << sim.Log() << program.Output();
    const std::time_t before = std::time(nullptr);
    ExpectCleanEnd(program, program.EndWith(SIGTERM));
    const std::time_t after = std::time(nullptr);

    const std::vector<std::string> entries = Entries(program.History());
    ASSERT_EQ(entries.size(), 1u) << program.History();
    const std::time_t end = EndTime(entries[0]);
    EXPECT_GE(end, before - 1);
    EXPECT_LE(end, after + 1);

    CRouterInfo readings;
    ASSERT_TRUE(readings.UpdateOnline(3723, 3723, "8128", "832", "10485760", "5242880", kAddress,
                                      "12", "3", 93784));
    readings.SetStatusMessage(strings::IDS_APPLICATION_CLOSED);
    // The same readings written by the history code at the same moment, in a folder of its own.
    CTempDir reference;
    CHistoryLog expected(reference.Path());
    expected.SetClock([end] { return end; });
    ASSERT_TRUE(expected.OpenLog());
    ASSERT_TRUE(expected.WriteEntry(readings, 0));
    ASSERT_TRUE(expected.CloseLog());
    EXPECT_EQ(entries[0], CTempDir::ReadFile(reference.File("History.log")));
    EXPECT_EQ(EventLine(entries[0]).rfind("Application Closed (203.0.113.45): ", 0), 0u);

    // The log-on entry names this copy of the program.
    const std::string entry =
        CTempDir::ReadFile(program.folder.File("config/autostart/Corvalink.desktop"));
    EXPECT_NE(entry.find("Exec=\"" + program.folder.File("corvalink") + "\" /AutoLoad"),
              std::string::npos)
        << entry;
}

TEST(WholeProgramTest, ARouterThatDropsTheConnectionLeavesAConnectionLostEntry)
{
    // Ten commands are the console's entry and two polls: the close comes between two polls.
    CSimulatorProcess sim(SimulatorArguments({"--fault", "drop-after=10"}), true);
    ASSERT_TRUE(sim.Running());
    CProgram program(sim.Port());
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitForPolls(sim, 2)) << sim.Log();
    ASSERT_TRUE(sim.WaitForLog("closed", kEndWaitMs)) << sim.Log();
    // The program now shows its message; the log-out closes it and ends the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ExpectCleanEnd(program, program.EndWith(SIGTERM));

    const std::vector<std::string> entries = Entries(program.History());
    ASSERT_EQ(entries.size(), 1u) << program.History();
    EXPECT_EQ(EventLine(entries[0]).rfind("Connection Lost (203.0.113.45): ", 0), 0u) << entries[0];
    EXPECT_EQ(entries[0].rfind("Connection Established (8128 Kbps Downstream, 832 Kbps "
                               "Upstream): ",
                               0),
              0u)
        << entries[0];
}

TEST(WholeProgramTest, APppLinkThatReconnectsLeavesAConnectionClosedEntry)
{
    CSimulatorProcess sim(SimulatorArguments({}), true);
    ASSERT_TRUE(sim.Running());
    CProgram program(sim.Port());
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitForPolls(sim, 2)) << sim.Log();
    ASSERT_TRUE(sim.Command("reconnect")) << sim.LastAnswer();
    const int polls = Count(sim.Log(), kPollEnd);
    ASSERT_TRUE(WaitForPolls(sim, polls + 3)) << sim.Log();
    // SIGHUP, as the terminal or the session that started it goes away.
    ExpectCleanEnd(program, program.EndWith(SIGHUP));

    const std::vector<std::string> entries = Entries(program.History());
    ASSERT_EQ(entries.size(), 2u) << program.History();
    EXPECT_EQ(EventLine(entries[0]).rfind("Connection Closed (203.0.113.45): ", 0), 0u)
        << entries[0];
    EXPECT_EQ(EventLine(entries[1]).rfind("Application Closed (203.0.113.45): ", 0), 0u)
        << entries[1];
    // The new connection's entry starts from the reconnect: a few seconds long.
    EXPECT_NE(entries[1].find("Session Duration:   0"), std::string::npos) << entries[1];
}

TEST(WholeProgramTest, TwoCopiesRunSideBySide)
{
    CSimulatorProcess sim(SimulatorArguments({}), true);
    ASSERT_TRUE(sim.Running());
    CProgram first(sim.Port());
    CProgram second(sim.Port());
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(sim.WaitForLog("[2] connected", kFirstPollWaitMs)) << sim.Log();
    ASSERT_TRUE(WaitForPolls(sim, 6)) << sim.Log();
    ExpectCleanEnd(first, first.EndWith(SIGTERM));
    ExpectCleanEnd(second, second.EndWith(SIGTERM));
    for (const CProgram* program : {&first, &second}) {
        const std::vector<std::string> entries = Entries(program->History());
        ASSERT_EQ(entries.size(), 1u) << program->History();
        EXPECT_EQ(EventLine(entries[0]).rfind("Application Closed", 0), 0u);
    }
}

} // namespace
