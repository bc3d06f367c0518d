// The whole program against the router simulator: two runs of the built `corvalink` a few polls
// each, one after the other, leave their samples in the day's file beside the program, and the
// graph window made over that folder shows both runs with a gap between them.
#include "core/SamplesReader.h"
#include "settings/Settings.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"
#include "ui/graph/GraphWindow.h"
#include "ui/graph/SpeedChart.h"

#include <QLineSeries>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

constexpr const char* kModel = "ASUS AAM6000EV";
constexpr const char* kUser = "admin";
constexpr const char* kPassword = "secret";
// One poll of this model ends with this command.
constexpr const char* kPollEnd = "command \"uptime\"";
constexpr int kPollsPerRun = 4;
// The splash stays 5 s before the first poll.
constexpr auto kPollWait = std::chrono::seconds(20);
constexpr auto kEndWait = std::chrono::seconds(15);

int Polls(const CSimulatorProcess& sim)
{
    const std::string log = sim.Log();
    int count = 0;
    for (std::size_t at = log.find(kPollEnd); at != std::string::npos;
         at = log.find(kPollEnd, at + 1))
        ++count;
    return count;
}

bool WaitForPolls(const CSimulatorProcess& sim, int polls)
{
    const auto end = std::chrono::steady_clock::now() + kPollWait;
    while (std::chrono::steady_clock::now() < end) {
        if (Polls(sim) >= polls)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Runs the program copied into `folder` until SIGTERM; its exit status, -1 when it did not end.
class CRun
{
public:
    explicit CRun(const CTempDir& folder)
    {
        std::vector<std::string> variables = {
            "QT_QPA_PLATFORM=offscreen",
            "XDG_CONFIG_HOME=" + folder.File("config"),
            "XDG_STATE_HOME=" + folder.File("state"),
            "XDG_RUNTIME_DIR=" + folder.File("runtime"),
        };
        for (char** variable = environ; *variable; ++variable) {
            const std::string text = *variable;
            if (text.rfind("QT_", 0) != 0 && text.rfind("XDG_", 0) != 0 &&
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
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environment.data()) != 0)
            child = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CRun()
    {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    bool Started() const { return child > 0; }

    int End()
    {
        ::kill(child, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + kEndWait;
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

private:
    pid_t child = -1;
};

TEST(GraphWholeProgramTest, TwoRunsOfTheProgramShowWithAGapBetween)
{
    CSimulatorProcess sim({"--model", kModel, "--user", kUser, "--password", kPassword}, true);
    ASSERT_TRUE(sim.Running());
    CTempDir folder;
    std::filesystem::copy_file(CORVALINK_PROGRAM_PATH, folder.File("corvalink"));
    std::filesystem::create_directory(folder.File("runtime"));
    ::chmod(folder.File("runtime").c_str(), 0700);
    {
        CSettings settings(folder.Path());
        // Polls every second; the samples log is on by default.
        settings.Update({.autoLoad = 0,
                         .timerInterval = 1,
                         .address = "127.0.0.1:" + std::to_string(sim.Port()),
                         .model = kModel,
                         .password = kPassword,
                         .username = kUser,
                         .showSystemTrayIcon = 0});
        ASSERT_TRUE(settings.Save());
    }

    const auto runOnce = [&](int pollsBefore) {
        CRun run(folder);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(WaitForPolls(sim, pollsBefore + kPollsPerRun))
            << CTempDir::ReadFile(folder.File("output.txt"));
        const int status = run.End();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << CTempDir::ReadFile(folder.File("output.txt"));
    };
    runOnce(0);
    const std::time_t firstEnded = std::time(nullptr);
    runOnce(Polls(sim));
    const std::time_t now = std::time(nullptr);

    std::vector<SSample> samples;
    ASSERT_TRUE(CSamplesReader(folder.Path()).Load(now - 600, now, samples));
    ASSERT_GE(samples.size(), 2u * kPollsPerRun);
    std::size_t before = 0;
    while (before < samples.size() && samples[before].time <= firstEnded)
        ++before;
    EXPECT_GE(before, static_cast<std::size_t>(kPollsPerRun));
    EXPECT_GE(samples.size() - before, static_cast<std::size_t>(kPollsPerRun));

    CGraphWindow graph(folder.Path());
    graph.SetPollInterval(1);
    graph.SetClock([now] { return now; });
    graph.show();
    const std::vector<QLineSeries*> runs = graph.SpeedChart()->RunsOf(CSpeedChart::TrackDownstream);
    ASSERT_EQ(runs.size(), 2u) << "one line per run of the program";
    const double firstEnd = runs[0]->at(runs[0]->count() - 1).x() / 1000.0;
    const double secondStart = runs[1]->at(0).x() / 1000.0;
    EXPECT_LE(firstEnd, static_cast<double>(firstEnded));
    EXPECT_GT(secondStart, static_cast<double>(firstEnded));
    // Nothing is drawn while the program was not running.
    EXPECT_GE(secondStart - firstEnd, 2.0);
}

} // namespace
