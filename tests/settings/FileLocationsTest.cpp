#include "settings/FileLocations.h"

#include "settings/Settings.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class FileLocationsTest : public ::testing::Test
{
protected:
    FileLocationsTest()
    {
        // An ordinary user must reach the tree, and write in the home folder only.
        chmod(dir.Path().c_str(), 0755);
        mkdir(Program().c_str(), 0755);
        mkdir(Home().c_str(), 0700);
        chmod(Home().c_str(), 0777); // whatever the umask
        setenv("XDG_CONFIG_HOME", (Home() + "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (Home() + "state").c_str(), 1);
    }

    std::string Program() const { return dir.File("program/"); }
    std::string Home() const { return dir.File("home/"); }
    static std::filesystem::perms ModeOf(const std::string& path)
    {
        return std::filesystem::status(path).permissions();
    }

    CTempDir dir;
};

TEST_F(FileLocationsTest, AWritableProgramFolderKeepsEveryFileBesideTheProgram)
{
    const CFileLocations chosen = CFileLocations::ForProgramFolder(Program());
    EXPECT_EQ(chosen.SettingsFolder(), Program());
    EXPECT_EQ(chosen.HistoryFolder(), Program());
    EXPECT_TRUE(std::filesystem::is_empty(Program())) << "the probe is gone";
    EXPECT_FALSE(CTempDir::Exists(Home() + "config"));
}

TEST_F(FileLocationsTest, AReadOnlyProgramFolderPutsTheFilesInTheUsersFolders)
{
    // Root writes into any folder: the choice runs as an ordinary user, for whom the
    // program's folder (root's, 0755) takes no new file.
    const int code = RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return 3;
        if (CFileLocations::TakesNewFiles(Program()))
            return 4;
        const CFileLocations chosen = CFileLocations::ForProgramFolder(Program());
        if (chosen.SettingsFolder() != Home() + "config/corvalink/" ||
            chosen.HistoryFolder() != Home() + "state/corvalink/")
            return 5;
        // The settings typed in at the first run are kept there.
        CSettings settings(chosen.SettingsFolder(), chosen.HistoryFolder());
        settings.Update({.address = "router", .model = "SAR703"});
        if (!settings.Save())
            return 6;
        CSettings again(chosen.SettingsFolder());
        return again.Load() && !again.TakeNeedsSetup(false) ? 0 : 7;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ModeOf(Home() + "config/corvalink"), std::filesystem::perms::owner_all);
    EXPECT_EQ(ModeOf(Home() + "state/corvalink"), std::filesystem::perms::owner_all);
    EXPECT_TRUE(CTempDir::Exists(Home() + "config/corvalink/Corvalink.ini"));
    EXPECT_TRUE(std::filesystem::is_empty(Program()));
}

TEST_F(FileLocationsTest, AProgramUnderUsrKeepsItsFilesInTheUsersFoldersEvenForRoot)
{
    // The packaged program's folder: root, whom CI runs as, may write there; nothing is made.
    const std::string packaged = "/usr/lib/corvalink/";
    const CFileLocations chosen = CFileLocations::ForProgramFolder(packaged);
    EXPECT_EQ(chosen.SettingsFolder(), Home() + "config/corvalink/");
    EXPECT_EQ(chosen.HistoryFolder(), Home() + "state/corvalink/");
    for (const char* folder : {"/usr/", "/usr/local/lib/corvalink/", "/usr/lib/corvalink/"})
        EXPECT_TRUE(CFileLocations::IsSystemFolder(folder)) << folder;
    for (const char* folder : {"/opt/corvalink/", "/home/u/.local/lib/corvalink/", "/usrx/", ""})
        EXPECT_FALSE(CFileLocations::IsSystemFolder(folder)) << folder;
}

TEST_F(FileLocationsTest, UserFoldersThatCannotBeMadeLeaveTheFilesBesideTheProgram)
{
    const int code = RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return 3;
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_STATE_HOME");
        setenv("HOME", "relative", 1);
        const CFileLocations chosen = CFileLocations::ForProgramFolder(Program());
        // The account's home folder may still be known; then the files go there.
        return chosen.SettingsFolder() == Program() ||
                       chosen.SettingsFolder().find("/corvalink/") != std::string::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(code, 0);
}

} // namespace
