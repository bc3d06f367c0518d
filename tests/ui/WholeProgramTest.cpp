// The whole program: the built `corvalink`, copied into a folder of its own with a settings file
// beside it (as a user's copy would be), runs on the offscreen platform against the router
// simulator, polls, and ends on SIGTERM or SIGHUP as at a log-out. What it leaves on disk is
// checked: the history entries byte for byte, the settings file, the log-on entry.

#include "core/HistoryLog.h"
#include "core/RouterInfo.h"
#include "resources/StringIds.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "tests/support/HostileEndpoint.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/SilentListener.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The program copied into a folder with its settings file, polling the simulator every second.
class CProgram : public CProgramCopy
{
public:
    // `adjust` changes the settings before they are written.
    explicit CProgram(unsigned short simulatorPort,
                      const std::function<void(SSettingsValues&)>& adjust = {},
                      const char* programPath = CORVALINK_PROGRAM_PATH)
        : CProgramCopy(Values(simulatorPort, adjust), programPath)
    {
    }

    int EndWith(int signalNumber) { return CProgramCopy::EndWith(signalNumber, kEndWaitMs); }

private:
    static SSettingsValues Values(unsigned short simulatorPort,
                                  const std::function<void(SSettingsValues&)>& adjust)
    {
        // AutoLoad on: the program registers itself at start (in the test's own folder).
        SSettingsValues values{.timerInterval = 1,
                               .address = "127.0.0.1:" + std::to_string(simulatorPort),
                               .model = kModel,
                               .password = kPassword,
                               .username = kUser};
        if (adjust)
            adjust(values);
        return values;
    }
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
    // What the program holds while it polls: the graph's chart library waits for the graph's
    // first open; the hand-over needs no network library; the menu bar's overflow arrows are
    // drawn, not read through the image format plugins.
    const std::string maps = CTempDir::ReadFile("/proc/" + std::to_string(program.child) + "/maps");
    ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt6Charts"), std::string::npos);
    EXPECT_EQ(maps.find("libQt6Network"), std::string::npos);
    EXPECT_EQ(maps.find("imageformats"), std::string::npos);
    // The splash's serif face and its logo's bold italic one are let go once it has gone (where
    // the desktop's fonts are DejaVu, as here, those are files of their own).
    if (maps.find("DejaVuSans.ttf") != std::string::npos) {
        EXPECT_EQ(maps.find("DejaVuSerif"), std::string::npos);
        EXPECT_EQ(maps.find("DejaVuSans-BoldOblique"), std::string::npos);
    }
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

// The settings file in the format before today's: the program loads it, and only the save at
// its end writes it again (in today's format, as program.settingsText), so the save shows.
void WriteOlderFormat(const CProgram& program)
{
    std::string older = program.settingsText;
    const std::string version = "FileFormatVersion = 4";
    ASSERT_NE(older.find(version), std::string::npos) << older;
    older.replace(older.find(version), version.size(), "FileFormatVersion = 3");
    CTempDir::WriteFile(program.SettingsFile(), older);
}

TEST(WholeProgramTest, AHistoryFailureAtALogOutGoesToStandardErrorAndTheEndStillSaves)
{
    CSimulatorProcess sim(SimulatorArguments({}), true);
    ASSERT_TRUE(sim.Running());
    CProgram program(sim.Port());
    // A file of the format before: the load takes it, and only the save at the end writes it
    // again in today's format, so that the save shows on disk.
    WriteOlderFormat(program);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitForPolls(sim, 2)) << sim.Log() << program.Output();
    // The history cannot be written: a folder stands where the file goes.
    ASSERT_TRUE(std::filesystem::create_directory(program.folder.File("History.log")));

    const auto signalled = std::chrono::steady_clock::now();
    const int status = program.EndWith(SIGTERM);
    const auto took = std::chrono::steady_clock::now() - signalled;
    // No message box waits for an answer that never comes while the desktop session ends.
    ExpectCleanEnd(program, status);
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_NE(program.Output().find("Maintaining the internet connection history failed."),
              std::string::npos)
        << program.Output();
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

// A started program that the test still has to end; killed when a round fails half-way.
struct SStarted
{
    SStarted(const CProgram& program, std::vector<std::string> arguments, const std::string& output)
        : output(output), pid(program.Launch(arguments, output))
    {
    }
    ~SStarted()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    SStarted(const SStarted&) = delete;
    SStarted& operator=(const SStarted&) = delete;

    std::string output;
    pid_t pid;
};

// The hand-over is quick: the later start needs no more than its connection to the first.
constexpr int kHandOverWaitMs = 10000;

// Two starts at once in one folder, the log-on entry's among them: one runs the monitor, the
// other hands over and ends with 0, and the monitor always loads the settings (a load that saw
// no settings would open the setup window and never connect).
void RunTwoStartsAtOnce(CSimulatorProcess& sim, CProgram& program, int rounds)
{
    for (int round = 1; round <= rounds; ++round) {
        const std::vector<std::string> later =
            round % 2 ? std::vector<std::string>{} : std::vector<std::string>{"/AutoLoad"};
        SStarted one(program, {}, "one.txt");
        SStarted other(program, later, "other.txt");
        ASSERT_GT(one.pid, 0);
        ASSERT_GT(other.pid, 0);

        // Whichever took the folder first runs; the other ends.
        SStarted* ended = nullptr;
        int status = -1;
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandOverWaitMs);
        while (!ended && std::chrono::steady_clock::now() < end) {
            for (SStarted* started : {&one, &other}) {
                if ((status = CProgram::AwaitEnd(started->pid, 0)) != -1) {
                    ended = started;
                    break;
                }
            }
        }
        ASSERT_NE(ended, nullptr) << "round " << round << ": neither start ended";
        ended->pid = -1;
        SStarted& running = ended == &one ? other : one;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "round " << round << ": " << CTempDir::ReadFile(program.folder.File(ended->output));
        ASSERT_EQ(CProgram::AwaitEnd(running.pid, 0), -1)
            << "round " << round << ": the monitor ended too\n"
            << CTempDir::ReadFile(program.folder.File(running.output));

        const std::string connected = "[" + std::to_string(round) + "] connected";
        ASSERT_TRUE(sim.WaitForLog(connected, kFirstPollWaitMs))
            << "round " << round << ": the monitor did not connect\n"
            << sim.Log() << CTempDir::ReadFile(program.folder.File(running.output));
        ASSERT_TRUE(WaitForPolls(sim, round)) << sim.Log();
        program.child = running.pid;
        running.pid = -1;
        ExpectCleanEnd(program, program.EndWith(SIGTERM));
    }
    // One session per round: the later start never ran a monitor of its own.
    EXPECT_FALSE(sim.WaitForLog("[" + std::to_string(rounds + 1) + "] connected", 0));
    const std::vector<std::string> entries = Entries(program.History());
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(rounds)) << program.History();
    for (const std::string& entry : entries)
        EXPECT_EQ(EventLine(entry).rfind("Application Closed", 0), 0u) << entry;
}

TEST(WholeProgramTest, AKilledMonitorLeavesNothingThatStopsTheNextOne)
{
    CSimulatorProcess sim(SimulatorArguments({}), true);
    ASSERT_TRUE(sim.Running());
    CProgram program(sim.Port());
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(sim.WaitForLog("[1] connected", kFirstPollWaitMs)) << sim.Log();
    // Killed: its lock goes with it, its socket file stays behind.
    ASSERT_NE(program.EndWith(SIGKILL), -1);

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(sim.WaitForLog("[2] connected", kFirstPollWaitMs)) << sim.Log() << program.Output();
    // The new monitor took the socket's place: a later start hands over to it.
    SStarted later(program, {}, "later.txt");
    ASSERT_GT(later.pid, 0);
    const int status = CProgram::AwaitEnd(later.pid, kHandOverWaitMs);
    ASSERT_NE(status, -1) << CTempDir::ReadFile(program.folder.File("later.txt"));
    later.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(WaitForPolls(sim, 2)) << sim.Log();
    ExpectCleanEnd(program, program.EndWith(SIGTERM));
    EXPECT_EQ(sim.Log().find("[3] connected"), std::string::npos) << sim.Log();
}

TEST(WholeProgramTest, OfTwoStartsAtOnceInOneFolderTheLaterHandsOverAndEnds)
{
    // Twenty rounds, in four folders side by side, of the program with a short splash.
    constexpr int kFolders = 4;
    constexpr int kRoundsEach = 5;
    // Every copy is made before any start: a copy being written is open in every child forked
    // meanwhile, and a program file open for writing cannot be run.
    std::vector<std::unique_ptr<CSimulatorProcess>> routers;
    std::vector<std::unique_ptr<CProgram>> programs;
    for (int i = 0; i < kFolders; ++i) {
        routers.push_back(std::make_unique<CSimulatorProcess>(SimulatorArguments({}), true));
        ASSERT_TRUE(routers.back()->Running());
        programs.push_back(std::make_unique<CProgram>(routers.back()->Port(), nullptr,
                                                      CORVALINK_QUICK_SPLASH_PROGRAM_PATH));
    }
    std::vector<std::thread> folders;
    for (int i = 0; i < kFolders; ++i)
        folders.emplace_back(
            [&, i] { RunTwoStartsAtOnce(*routers[i], *programs[i], kRoundsEach); });
    for (std::thread& folder : folders)
        folder.join();
}

TEST(WholeProgramTest, ALogOutWhileTheRouterRestartsForItsLimitEndsTheProgramAtOnce)
{
    // Far over 100 MB from the start: the first readings restart the router, and the program
    // waits its minute before it connects again.
    CSimulatorProcess sim(
        SimulatorArguments({"--bytes-down", "300000000", "--restart-downtime-ms", "0"}), true);
    ASSERT_TRUE(sim.Running());
    CProgram program(sim.Port(), [](SSettingsValues& values) {
        values.routerRestartMegabyte = 1;
        values.megabyteLimit = 100;
    });
    WriteOlderFormat(program);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(sim.WaitForLog("restarting the router", kFirstPollWaitMs)) << sim.Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const auto signalled = std::chrono::steady_clock::now();
    const int status = program.EndWith(SIGTERM);
    const auto took = std::chrono::steady_clock::now() - signalled;
    ExpectCleanEnd(program, status);
    EXPECT_LT(took, std::chrono::seconds(2));
    // The restart ended the connection and recorded it; no connection was made again.
    const std::vector<std::string> entries = Entries(program.History());
    ASSERT_EQ(entries.size(), 1u) << program.History();
    EXPECT_EQ(EventLine(entries[0]).rfind("Connection Closed (203.0.113.45): ", 0), 0u)
        << entries[0];
    EXPECT_EQ(sim.Log().find("[2] connected"), std::string::npos) << sim.Log();
}

// ---- A hostile router: whatever it does, a log-out ends the program at once.

struct SHostileCase
{
    const char* name;
    bool handshake; // a listener that never completes the handshake, instead of a relay
    CHostileRouter::EMode mode;
    const char* trigger; // the mode starts with the client's next bytes after this
    int signalNumber;
    bool readings; // complete readings came first: the end writes "Application Closed"
};

// One poll of the model ends with this command: the next bytes are the next poll's.
constexpr const char* kAfterAPoll = "uptime";
// The login of this model ends with this command, in the console reached from its menu.
constexpr const char* kAfterLogin = "home";
constexpr int kTurnWaitMs = kFirstPollWaitMs + 5000;
// Time in the hostile wait before the log-out: the program is deep in it, far from any
// deadline of its own.
constexpr int kInTheWaitMs = 1000;
constexpr auto kEndBound = std::chrono::seconds(2);

const SHostileCase kHostileCases[] = {
    {"NeverReadsAfterAPoll", false, CHostileRouter::EMode::NeverReads, kAfterAPoll, SIGTERM, true},
    {"TricklesAfterAPoll", false, CHostileRouter::EMode::Trickles, kAfterAPoll, SIGHUP, true},
    {"TricklesFromTheStart", false, CHostileRouter::EMode::Trickles, "", SIGTERM, false},
    {"NeverCompletesTheHandshake", true, CHostileRouter::EMode::Relay, "", SIGTERM, false},
    {"ClosesAfterLogin", false, CHostileRouter::EMode::Closes, kAfterLogin, SIGTERM, false},
};

// The socket inodes that `process` holds.
std::vector<std::string> SocketInodes(pid_t process)
{
    std::vector<std::string> inodes;
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(process) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0)
            inodes.push_back(target.substr(8, target.size() - 9));
    }
    return inodes;
}

// Whether `process` itself is connecting to 127.0.0.1:`port` and waits for the handshake: one of
// its own sockets in SYN_SENT towards it in /proc/net/tcp (a listener's own fillers and other
// processes' connects do not count).
bool Connecting(pid_t process, unsigned short port)
{
    const std::vector<std::string> inodes = SocketInodes(process);
    std::ifstream table("/proc/net/tcp");
    char remote[32];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, peer, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> peer >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (peer == remote && state == "02" &&
            std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
            return true;
    }
    return false;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class HostileRouterTest : public ::testing::TestWithParam<SHostileCase>
{
};

TEST_P(HostileRouterTest, ALogOutEndsTheProgramWithinTwoSecondsAndItsEndIsRecorded)
{
    const SHostileCase& c = GetParam();
    CSimulatorProcess sim(SimulatorArguments({}), true);
    ASSERT_TRUE(sim.Running());
    const CHostileEndpoint endpoint(c.handshake, sim.Port(), c.mode, c.trigger);
    const unsigned short port = endpoint.Port();
    CProgram program(port);
    WriteOlderFormat(program);
    ASSERT_TRUE(program.Start());

    if (c.handshake)
        ASSERT_TRUE(WaitUntil([&] { return Connecting(program.child, port); }, kTurnWaitMs))
            << program.Output();
    else
        ASSERT_TRUE(WaitUntil([&] { return endpoint.Router()->Turned() > 0; }, kTurnWaitMs))
            << sim.Log() << program.Output();
    if (c.mode == CHostileRouter::EMode::NeverReads) {
        ASSERT_TRUE(
            WaitUntil([&] { return endpoint.Router()->ClientSendsBlocked(); }, kTurnWaitMs));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kInTheWaitMs));

    const auto signalled = std::chrono::steady_clock::now();
    const int status = program.EndWith(c.signalNumber);
    const auto took = std::chrono::steady_clock::now() - signalled;
    ExpectCleanEnd(program, status); // the settings saved in today's format
    EXPECT_LT(took, kEndBound)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    const std::vector<std::string> entries = Entries(program.History());
    if (c.readings) {
        ASSERT_EQ(entries.size(), 1u) << program.History();
        EXPECT_EQ(EventLine(entries[0]).rfind("Application Closed (203.0.113.45): ", 0), 0u)
            << entries[0];
    } else {
        // No complete readings, nothing to record.
        EXPECT_TRUE(entries.empty()) << program.History();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileRouterTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<SHostileCase>& param) {
                             return std::string(param.param.name);
                         });

// A loopback port that nobody listens on: a connect to it is refused at once.
unsigned short RefusingPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(probe);
    EXPECT_TRUE(bound);
    return ntohs(address.sin_port);
}

// The desktop's session bus accepts and never answers (its daemon stopped): the failed session's
// notice waits for it off the window's thread, and a log-out still ends the program at once.
TEST(WholeProgramTest, ALogOutEndsTheProgramAtOnceWhileTheSessionBusNeverAnswers)
{
    CProgram program(RefusingPort(), nullptr, CORVALINK_QUICK_SPLASH_PROGRAM_PATH);
    const std::string busPath = program.folder.File("bus");
    CSilentListener hung(busPath);
    ASSERT_TRUE(hung.Listening());
    program.extraVariables = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + busPath};
    WriteOlderFormat(program);
    ASSERT_TRUE(program.Start());
    // The first connect is refused; the notice of it is on its way to the bus.
    ASSERT_TRUE(WaitUntil([&] { return hung.Connections() > 0; }, kFirstPollWaitMs))
        << program.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(kInTheWaitMs));

    const auto signalled = std::chrono::steady_clock::now();
    const int status = program.EndWith(SIGTERM);
    const auto took = std::chrono::steady_clock::now() - signalled;
    ExpectCleanEnd(program, status);
    EXPECT_LT(took, kEndBound)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(Entries(program.History()).empty()) << program.History();
}

} // namespace
