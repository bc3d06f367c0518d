// The command lines of the built programs, run as a user would type them on a console: without
// a display and without a Qt platform named. Help and version answer on standard output and
// touch nothing; an unknown option is named, with the usage, on standard error; a start without
// a display says so in one line.

#include "ui/app/CommandLine.h"

#include "tests/support/TempDir.h"
#include "ui/app/DisplayCheck.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct SRun
{
    int status = -1; // the exit code, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// The environment less everything that names a display or a Qt platform, with the user's
// folders pointed into `home`.
std::vector<std::string> ConsoleEnvironment(const CTempDir& home)
{
    std::vector<std::string> variables = {
        "HOME=" + home.File("home"),
        "XDG_CONFIG_HOME=" + home.File("config"),
        "XDG_STATE_HOME=" + home.File("state"),
    };
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (text.rfind("QT_", 0) != 0 && text.rfind("XDG_", 0) != 0 &&
            text.rfind("HOME=", 0) != 0 && text.rfind("DISPLAY=", 0) != 0 &&
            text.rfind("WAYLAND_", 0) != 0)
            variables.push_back(text);
    }
    return variables;
}

SRun RunProgram(const CTempDir& scratch, const std::string& program,
                const std::vector<std::string>& arguments)
{
    std::vector<std::string> variables = ConsoleEnvironment(scratch);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const std::string out = scratch.File("out.txt");
    const std::string err = scratch.File("err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    SRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = CTempDir::ReadFile(out);
    run.err = CTempDir::ReadFile(err);
    return run;
}

// The monitor copied into a folder of its own, where it would keep its settings and history.
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override { std::filesystem::copy_file(CORVALINK_PROGRAM_PATH, Program()); }

    std::string Program() const { return scratch.File("corvalink"); }

    // What the program left: nothing but itself and the captured output.
    std::vector<std::string> FilesLeft() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
            const std::string name = entry.path().filename().string();
            if (name != "corvalink" && name != "out.txt" && name != "err.txt")
                names.push_back(name);
        }
        return names;
    }

    CTempDir scratch;
};

const std::string kUsageStart = "Usage: corvalink [/AutoLoad]\n";
const std::string kVersion = "corvalink " CORVALINK_VERSION "\n";

TEST_F(CommandLineTest, HelpAndVersionAnswerOnStandardOutputWithoutADisplay)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::string expected; // the start of standard output
    } cases[] = {
        {{"--help"}, kUsageStart},
        {{"-h"}, kUsageStart},
        {{"--version"}, kVersion},
        {{"/AutoLoad", "--version"}, kVersion},
        {{"-platform", "xcb", "--help"}, kUsageStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const SRun run = RunProgram(scratch, Program(), c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, c.expected.size()), c.expected);
        EXPECT_EQ(run.err, "");
        // No settings, no history, no log-on entry, no folders of the user's.
        EXPECT_EQ(FilesLeft(), std::vector<std::string>());
    }
}

TEST_F(CommandLineTest, HelpNamesTheLogOnSwitchAndBothOptions)
{
    const SRun run = RunProgram(scratch, Program(), {"--help"});
    for (const char* word : {"/AutoLoad", "--help", "--version"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

TEST_F(CommandLineTest, UnknownOptionIsNamedBeforeTheUsageOnStandardErrorAndExitsTwo)
{
    for (const std::string option : {"--frobnicate", "-x", "--version=2", "--"}) {
        SCOPED_TRACE(option);
        const SRun run = RunProgram(scratch, Program(), {"/AutoLoad", option, "--bogus"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The first unknown one, then the usage.
        const std::string named = "corvalink: unknown option '" + option + "'\n";
        EXPECT_EQ(run.err.substr(0, named.size()), named);
        EXPECT_EQ(run.err.substr(named.size(), kUsageStart.size()), kUsageStart);
        EXPECT_EQ(FilesLeft(), std::vector<std::string>());
    }
}

TEST_F(CommandLineTest, WithoutADisplayItSaysSoInOneLineAndExitsOne)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"/AutoLoad"},
          std::vector<std::string>{"-style", "fusion"}}) {
        SCOPED_TRACE(arguments.empty() ? "" : arguments.front());
        const SRun run = RunProgram(scratch, Program(), arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "corvalink: no display; it needs a desktop session (X11 or Wayland)\n");
        // Nothing is loaded or created: no settings, no history, no lock.
        EXPECT_EQ(FilesLeft(), std::vector<std::string>());
    }
}

TEST(DisplayCheckTest, ADisplayOrANamedPlatformLetsQtTry)
{
    const struct
    {
        std::vector<const char*> environment; // NAME=VALUE
        std::vector<const char*> arguments;
        bool found;
    } cases[] = {
        {{}, {}, false},
        {{"DISPLAY="}, {"/AutoLoad"}, false},
        {{"WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, {}, false},
        {{"DISPLAY=:0"}, {}, true},
        {{"WAYLAND_DISPLAY=wayland-0"}, {}, true},
        // The tests' and the demo's way: a platform named to Qt, which opens it or says why not.
        {{"QT_QPA_PLATFORM=offscreen"}, {}, true},
        {{}, {"-platform", "offscreen"}, true},
        {{}, {"--platform=xcb"}, true},
        {{}, {"-platform"}, false},
        {{}, {"-platform="}, false},
        {{}, {"/platform", "xcb"}, false},
    };
    static std::vector<std::string> current;
    for (const auto& c : cases) {
        current.assign(c.environment.begin(), c.environment.end());
        const auto getEnv = [](const char* name) -> const char* {
            for (const std::string& variable : current)
                if (variable.rfind(std::string(name) + "=", 0) == 0)
                    return variable.c_str() + std::strlen(name) + 1;
            return nullptr;
        };
        std::vector<const char*> argv = {"corvalink"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(CDisplayCheck::Found(static_cast<int>(argv.size()), argv.data(), getEnv), c.found)
            << (c.environment.empty() ? "" : c.environment.front()) << " "
            << (c.arguments.empty() ? "" : c.arguments.front());
    }
}

TEST(CommandLineParseTest, QtOptionsAndTheLogOnSwitchAreLeftToTheProgram)
{
    using EAction = CCommandLine::EAction;
    const struct
    {
        std::vector<const char*> arguments;
        EAction expected;
    } cases[] = {
        {{}, EAction::Run},
        {{"/AutoLoad"}, EAction::Run},
        {{"-platform", "offscreen", "/AutoLoad"}, EAction::Run},
        {{"--platform=offscreen"}, EAction::Run},
        {{"-style", "fusion", "-reverse"}, EAction::Run},
        // A value is the option's, whatever it looks like.
        {{"-stylesheet", "--x.qss"}, EAction::Run},
        {{"-reverse=1"}, EAction::Unknown},
        {{"/AutoLoad", "-x"}, EAction::Unknown},
        {{"-x", "--help"}, EAction::Unknown},
        {{"--help", "-x"}, EAction::Help},
        {{"--version", "--help"}, EAction::Version},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"corvalink"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(CCommandLine::Parse(static_cast<int>(argv.size()), argv.data()), c.expected)
            << (c.arguments.empty() ? "" : c.arguments.back());
    }
}

TEST(SimulatorCommandLineTest, VersionAnswersOnStandardOutput)
{
    CTempDir scratch;
    const SRun run = RunProgram(scratch, CORVALINK_ROUTERSIM_PATH, {"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "corvalink-routersim " CORVALINK_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

} // namespace
