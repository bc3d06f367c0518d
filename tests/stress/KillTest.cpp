// The whole desktop program killed with SIGKILL while it saves its settings, while it writes its
// history and at random moments of its shutdown, round after round in the same folder. After
// every kill the settings must load complete (the old file or the new one, with the same
// values) and the history may only have grown by whole entries, the last one perhaps cut short.
//
//   test_kill                          the short form the suite runs
//   test_kill --lanes=8 --rounds=10    the long form (scripts/bench runs it)
//
// Each round waits out the program's five-second start-up splash, so lanes run side by side,
// each with its own copy of the program, its own folder and its own simulated router.
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int gLanes = 3;
int gRounds = 2;

constexpr char kModel[] = "SAR703";
constexpr char kUser[] = "admin";
constexpr char kPassword[] = "secret";
constexpr int kTimerInterval = 1;
constexpr char kIni[] = "Corvalink.ini";
constexpr char kTmp[] = "Corvalink.tmp";
constexpr char kOld[] = "Corvalink.old";
constexpr char kHistory[] = "History.log";
constexpr char kPollCommand[] = "adsl show rate";
constexpr auto kStartPatience = 20s;  // the splash alone takes five seconds
constexpr auto kEventPatience = 8s;   // a history entry comes with each PPP reconnect
constexpr auto kExitPatience = 30s;   // a poll in progress ends before the program does
constexpr auto kRandomWindow = 400ms; // a clean shutdown takes well under this
// How long after the file event the kill lands, evenly spread: writing the new settings file
// and putting it in place take a few milliseconds, an entry of the history far less.
constexpr auto kSaveHitWindow = 4000us;
constexpr auto kEntryHitWindow = 1000us;

const char* const kEntryEnd = "\r\n\r\n\r\n";

// What the lane's settings hold, in the format version 3 layout that makes the program write
// the file anew (as version 4) when it closes.
std::string SettingsText(const std::string& address)
{
    const std::string password = CSettings::ScramblePassword(kPassword);
    return "[Corvalink]\r\nFileFormatVersion = 3\r\n[Corvalink]\r\n"
           "\r\n[Router Information]\r\nModel = " +
           std::string(kModel) + "\r\nAddress = " + address + "\r\nPassword = " + password +
           "\r\nUsername = " + kUser +
           "\r\n[Router Information]\r\n"
           "\r\n[Configuration]\r\nCorvalinkTimerInterval = " +
           std::to_string(kTimerInterval) +
           "\r\n[Configuration]\r\n"
           "\r\n[Options]\r\nAutoLoad = 0\r\nMaintainHistory = 1\r\nAlwaysOnTop = 0\r\n"
           "RouterRestartHour = 0\r\nHourLimit = 72\r\nRouterRestartMegabyte = 0\r\n"
           "MegabyteLimit = 1000\r\nShowSystemTrayIcon = 1\r\n[Options]";
}

enum class EKill
{
    WhileSaving,  // on the new settings file's creation, after a short random delay
    WhileWriting, // on the history file's opening, after a short random delay
    AtRandom,     // at a random moment after the request to end
};

const char* KillName(EKill kill)
{
    switch (kill) {
    case EKill::WhileSaving:
        return "while saving";
    case EKill::WhileWriting:
        return "while writing history";
    case EKill::AtRandom:
        return "at random";
    }
    return "";
}

// What the rounds of every lane saw, for the summary and the checks.
struct SResults
{
    std::mutex lock;
    std::vector<std::string> failures;
    std::map<std::string, int> outcomes; // "while saving: left .ini .tmp" -> count
    int rounds = 0;
    int wholeEntries = 0;
    int partialEntries = 0;

    void Fail(const std::string& what)
    {
        std::lock_guard<std::mutex> guard(lock);
        failures.push_back(what);
    }
    void Count(const std::string& outcome, int whole, int partial)
    {
        std::lock_guard<std::mutex> guard(lock);
        ++outcomes[outcome];
        ++rounds;
        wholeEntries += whole;
        partialEntries += partial;
    }
};

// Watches a folder for a file being created or opened.
class CFolderWatch
{
public:
    explicit CFolderWatch(const std::string& folder)
        : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch(inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_OPEN | IN_MODIFY))
    {
    }
    ~CFolderWatch() { close(fd); }
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    bool Ok() const { return fd >= 0 && watch >= 0; }

    // Forgets the events so far (the program's start opens the files of the settings too).
    void Discard()
    {
        alignas(inotify_event) char buffer[4096];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
    }

    // Waits for an event on the file `name`; false when `patience` passes first.
    bool WaitFor(const std::string& name, Clock::duration patience)
    {
        const auto deadline = Clock::now() + patience;
        alignas(inotify_event) char buffer[4096];
        while (Clock::now() < deadline) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 10) <= 0)
                continue;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name == event->name)
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int fd;
    int watch;
};

// How the appended text of the history file splits: whole entries and at most one cut entry,
// which must be last.
bool SplitEntries(const std::string& text, int& whole, int& partial, std::string& problem)
{
    static const std::vector<std::string> kLines = {
        "Connection Established (", "\r\n\r\nSession Duration:   ", "\r\nData Transferred:   ",
        "\r\nAverage Speed:      ", "\r\nStats Duration:     "};
    std::vector<std::string> statuses;
    for (unsigned id : {strings::IDS_CONNECTION_CLOSED, strings::IDS_CONNECTION_LOST,
                        strings::IDS_APPLICATION_CLOSED, strings::IDS_APPLICATION_DISCONNECTED})
        statuses.push_back("\r\n\r\n" + CStringTable::Get(id) + " (");
    whole = partial = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(kEntryEnd, at);
        if (end == std::string::npos) {
            // A cut entry: the start of a real one, and nothing after it.
            const std::string tail = text.substr(at);
            const std::string head = kLines.front();
            if (tail.compare(0, std::min(tail.size(), head.size()), head, 0,
                             std::min(tail.size(), head.size())) != 0) {
                problem = "the history ends in text that is no entry: " + tail;
                return false;
            }
            partial = 1;
            return true;
        }
        const std::string entry = text.substr(at, end - at);
        std::size_t from = 0;
        for (const std::string& line : kLines) {
            from = entry.find(line, from);
            if (from == std::string::npos) {
                problem = "an entry without \"" + line + "\": " + entry;
                return false;
            }
        }
        bool known = false;
        for (const std::string& status : statuses)
            known = known || entry.find(status, from) != std::string::npos;
        if (!known) {
            problem = "an entry with an unknown ending: " + entry;
            return false;
        }
        ++whole;
        at = end + std::strlen(kEntryEnd);
    }
    return true;
}

// One folder with its own copy of the program and its own router, used round after round.
class CLane
{
public:
    CLane(int number, SResults& results)
        : number(number), results(results), random(static_cast<unsigned>(number) * 7919u + 17u),
          router({"--model", kModel, "--password", kPassword, "--reconnect-every", "3"}, true)
    {
    }

    // Copies the program before any lane starts one: a file still open for writing in one
    // thread while another starts a program cannot be run ("text file busy").
    void Prepare()
    {
        program = folder.File("corvalink");
        std::filesystem::copy_file(CORVALINK_PROGRAM_PATH, program);
        std::filesystem::create_directory(folder.File("config"));
        address = "127.0.0.1:" + std::to_string(router.Port());
        CTempDir::WriteFile(folder.File(kIni), SettingsText(address));
    }

    void Run()
    {
        if (!router.Running())
            return results.Fail("lane " + std::to_string(number) + ": no simulator");
        for (int round = 0; round < gRounds; ++round)
            Round(static_cast<EKill>((round + number) % 3));
    }

private:
    void Round(EKill kill)
    {
        const std::string where = "lane " + std::to_string(number) + ", killed " + KillName(kill);
        PrepareSettings();
        const std::string historyBefore = ReadHistory();
        CFolderWatch watch(folder.Path());
        if (!watch.Ok())
            return results.Fail(where + ": no folder watch");

        const std::size_t pollsBefore = Polls();
        pid_t child = Spawn();
        if (child <= 0)
            return results.Fail(where + ": the program did not start");
        if (!WaitForPolls(pollsBefore, child)) {
            Kill(child);
            return results.Fail(where + ": the program never polled the router");
        }
        watch.Discard();
        switch (kill) {
        case EKill::WhileSaving:
            ::kill(child, SIGTERM);
            if (watch.WaitFor(kTmp, kExitPatience))
                SleepUpTo(kSaveHitWindow);
            break;
        case EKill::WhileWriting:
            if (watch.WaitFor(kHistory, kEventPatience))
                SleepUpTo(kEntryHitWindow);
            break;
        case EKill::AtRandom:
            ::kill(child, SIGTERM);
            SleepUpTo(kRandomWindow);
            break;
        }
        Kill(child);

        const std::string settingsState = CheckSettings(where);
        int whole = 0;
        int partial = 0;
        CheckHistory(where, historyBefore, whole, partial);
        results.Count(std::string(KillName(kill)) + ": " + settingsState, whole, partial);
    }

    // A complete current file is put back in the older format, so the program's save has work
    // to do; the files of an interrupted replacement are left for the program to mend.
    void PrepareSettings()
    {
        const bool onlyIni = CTempDir::Exists(folder.File(kIni)) &&
                             !CTempDir::Exists(folder.File(kTmp)) &&
                             !CTempDir::Exists(folder.File(kOld));
        if (onlyIni)
            CTempDir::WriteFile(folder.File(kIni), SettingsText(address));
    }

    std::string ReadHistory() const
    {
        return CTempDir::Exists(folder.File(kHistory)) ? CTempDir::ReadFile(folder.File(kHistory))
                                                       : std::string();
    }

    std::size_t Polls() const
    {
        const std::string log = router.Log();
        std::size_t count = 0;
        for (std::size_t at = log.find(kPollCommand); at != std::string::npos;
             at = log.find(kPollCommand, at + 1))
            ++count;
        return count;
    }

    bool WaitForPolls(std::size_t before, pid_t child) const
    {
        const auto deadline = Clock::now() + kStartPatience;
        while (Clock::now() < deadline) {
            if (Polls() > before)
                return true;
            if (waitpid(child, nullptr, WNOHANG) != 0)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    pid_t Spawn()
    {
        std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen",
                                              "XDG_CONFIG_HOME=" + folder.File("config"),
                                              "HOME=" + folder.Path()};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string variable = *e;
            if (variable.rfind("PATH=", 0) == 0 || variable.rfind("LANG=", 0) == 0 ||
                variable.rfind("LC_", 0) == 0 || variable.rfind("ASAN_", 0) == 0 ||
                variable.rfind("UBSAN_", 0) == 0 || variable.rfind("LSAN_", 0) == 0 ||
                variable.rfind("TSAN_", 0) == 0)
                variables.push_back(variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        pid_t child = -1;
        if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            return -1;
        return child;
    }

    static void Kill(pid_t child)
    {
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }

    template <class TDuration> void SleepUpTo(TDuration longest)
    {
        std::uniform_int_distribution<long long> pick(0,
                                                      std::chrono::microseconds(longest).count());
        std::this_thread::sleep_for(std::chrono::microseconds(pick(random)));
    }

    // Loads what the kill left, in a folder of its own so that the repair there leaves the
    // lane's files for the program's next start; returns which files were left.
    std::string CheckSettings(const std::string& where)
    {
        CTempDir copy;
        std::string state = "left";
        for (const char* name : {kIni, kTmp, kOld}) {
            if (!CTempDir::Exists(folder.File(name)))
                continue;
            state += std::string(" ") + name;
            CTempDir::WriteFile(copy.File(name), CTempDir::ReadFile(folder.File(name)));
        }
        CSettings settings(copy.Path());
        if (!settings.Load() || settings.TakeNeedsSetup(false)) {
            results.Fail(where + ": the settings do not load complete (" + state + ")");
            return state;
        }
        if (settings.GetModel() != kModel || settings.GetAddress() != address ||
            settings.GetUsername() != kUser || settings.GetPassword() != kPassword ||
            settings.GetTimerInterval() != kTimerInterval || settings.GetMaintainHistory() != 1)
            results.Fail(where + ": the settings load with other values (" + state + ")");
        return state;
    }

    void CheckHistory(const std::string& where, const std::string& before, int& whole, int& partial)
    {
        const std::string after = ReadHistory();
        if (after.compare(0, before.size(), before) != 0) {
            results.Fail(where + ": the history changed before its end");
            return;
        }
        std::string problem;
        if (!SplitEntries(after.substr(before.size()), whole, partial, problem))
            results.Fail(where + ": " + problem);
    }

    const int number;
    SResults& results;
    std::mt19937 random;
    CTempDir folder;
    CSimulatorProcess router;
    std::string program;
    std::string address;
};

TEST(KillTest, SettingsLoadCompleteAndHistoryHoldsWholeEntriesAfterEveryKill)
{
    SResults results;
    {
        std::vector<std::unique_ptr<CLane>> lanes;
        for (int lane = 0; lane < gLanes; ++lane) {
            lanes.push_back(std::make_unique<CLane>(lane, results));
            lanes.back()->Prepare();
        }
        std::vector<std::thread> threads;
        for (auto& lane : lanes)
            threads.emplace_back([&lane] { lane->Run(); });
        for (std::thread& thread : threads)
            thread.join();
    }
    std::printf("kill: %d rounds, history grew by %d whole and %d cut entries\n", results.rounds,
                results.wholeEntries, results.partialEntries);
    for (const auto& [outcome, count] : results.outcomes)
        std::printf("kill:   %3d x %s\n", count, outcome.c_str());
    EXPECT_TRUE(results.failures.empty()) << ::testing::PrintToString(results.failures);
    EXPECT_EQ(results.rounds, gLanes * gRounds);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lanes=", 8) == 0)
            gLanes = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            gRounds = std::atoi(argv[i] + 9);
    }
    return RUN_ALL_TESTS();
}
