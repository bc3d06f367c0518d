// The order in which a save reaches the disk, watched from outside: a program that saves runs
// with a preloaded library that logs its flushes and renames. The new text must be flushed
// before any rename puts it in place, and the folder after, or a power loss right after a save
// can leave an empty settings file or log-on entry.
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The folder's path without its trailing '/', as the system names it.
std::string Bare(const CTempDir& dir)
{
    return dir.Path().substr(0, dir.Path().size() - 1);
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs the save program with `arguments` under the logging library; its exit code, or -1.
int RunLogged(const std::vector<std::string>& arguments, const std::string& log,
              const std::string& configHome)
{
    std::string asanOptions = "verify_asan_link_order=0"; // the library comes before the runtime
    if (const char* own = std::getenv("ASAN_OPTIONS"))
        asanOptions = std::string(own) + ":" + asanOptions;
    const pid_t child = fork();
    if (child == 0) {
        setenv("LD_PRELOAD", CORVALINK_SYNC_LOG_SHIM, 1);
        setenv("CORVALINK_SYNC_LOG", log.c_str(), 1);
        setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        std::vector<char*> argv;
        std::string program = CORVALINK_SAVE_PROBE;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

struct SSaveCase
{
    const char* name;
    bool existing;  // the file is there before, written by a save without the log
    bool autostart; // the log-on entry; else the settings
};

class SaveOrderTest : public ::testing::TestWithParam<SSaveCase>
{
protected:
    void SetUp() override
    {
        if (access(CORVALINK_SYNC_LOG_SHIM, R_OK) != 0 || access(CORVALINK_SAVE_PROBE, X_OK) != 0)
            GTEST_SKIP() << "the logging library or the save program was not built";
    }

    // Each run saves something new: the hour limit, or the program's folder.
    std::vector<std::string> Arguments(const std::string& run) const
    {
        if (GetParam().autostart)
            return {"autostart", "/opt/corvalink-" + run + "/corvalink"};
        return {"settings", Bare(dir), run};
    }
    std::string Folder() const
    {
        return GetParam().autostart ? dir.File("config/autostart") : Bare(dir);
    }
    std::string File() const
    {
        return Folder() + (GetParam().autostart ? "/Corvalink.desktop" : "/Corvalink.ini");
    }
    std::string Temporary() const
    {
        return Folder() + (GetParam().autostart ? "/.Corvalink.desktop.tmp" : "/Corvalink.tmp");
    }

    CTempDir dir;
};

TEST_P(SaveOrderTest, TheNewTextIsFlushedBeforeItsRenameAndTheFolderAfter)
{
    const std::string configHome = dir.File("config");
    if (GetParam().existing) {
        ASSERT_EQ(RunLogged(Arguments("7"), dir.File("first.log"), configHome), 0);
    }
    ASSERT_EQ(RunLogged(Arguments("9"), dir.File("save.log"), configHome), 0);
    const std::vector<std::string> log = Lines(dir.File("save.log"));
    std::string shown;
    for (const std::string& line : log)
        shown += "\n  " + line;
    SCOPED_TRACE("the save's calls:" + shown);

    const auto at = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    const auto firstRename =
        std::find_if(log.begin(), log.end(),
                     [](const std::string& line) { return line.rfind("rename ", 0) == 0; }) -
        log.begin();
    const auto flushed = at("fsync " + Temporary());
    const auto placed = at("rename " + Temporary() + " " + File());
    ASSERT_LT(placed, static_cast<long>(log.size())) << "the new text is renamed into place";
    EXPECT_LT(flushed, firstRename) << "flushed before anything is renamed";
    const auto folderFlushed =
        std::find(log.begin() + placed, log.end(), "fsync " + Folder()) - log.begin();
    EXPECT_LT(folderFlushed, static_cast<long>(log.size())) << "the folder flushed after it";
    EXPECT_FALSE(std::ifstream(Temporary()).good());
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveOrderTest,
                         ::testing::Values(SSaveCase{"NewSettings", false, false},
                                           SSaveCase{"SettingsOverTheOld", true, false},
                                           SSaveCase{"NewLogOnEntry", false, true},
                                           SSaveCase{"LogOnEntryOverTheOld", true, true}),
                         [](const ::testing::TestParamInfo<SSaveCase>& saved) {
                             return std::string(saved.param.name);
                         });

} // namespace
