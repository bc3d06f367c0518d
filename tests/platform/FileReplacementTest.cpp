/*
 * Exercises the replacement of a file's text by way of a hidden temporary file beside it, working
 * on real files in the fixture's temporary folder. The success cases check the text, the
 * permission bits and that no temporary entry stays behind. The failure cases expect a
 * CFileException with a given cause, and where a target was there before, its old text must still
 * be there. Several tests plant something at the temporary path first, so they depend on the
 * naming rule that the first test pins down. The process umask is shared state, which the fixture
 * changes for each test and then puts back.
 */
#include "platform/FileReplacement.h"

#include "platform/FileException.h"
#include "platform/LockedFile.h"
#include "tests/support/TempDir.h"

#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// With this mask a file created with mode 0644 comes out as 0600 (0644 without the bits of 077). A
// test that expects 0644 therefore passes only if the permission is set independently of the
// umask.
constexpr mode_t kNarrowUmask = 077;

// Returns a set, so the order in which readdir delivers the names does not matter to a comparison.
// A folder that cannot be opened gives the same empty set as an empty folder.
std::set<std::string> FolderEntries(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    closedir(dir);
    return names;
}

// The mask 07777 drops the file type from st_mode and keeps the permission bits with setuid,
// setgid and sticky, so a stray special bit would also fail a comparison with 0644.
mode_t PermissionOf(const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The umask narrows every file the test makes, so that a permission kept shows.
class FileReplacementTest : public ::testing::Test
{
protected:
    // umask returns the mask it replaces, which is the only way the old value is learned here. The
    // mask belongs to the whole process, so without the reset in TearDown it would leak into later
    // tests.
    void SetUp() override { savedUmask = umask(kNarrowUmask); }
    void TearDown() override { umask(savedUmask); }

    std::string Target() const { return dir.File("entry.desktop"); }
    // Spelled out by hand instead of asking TemporaryPathFor. If the naming rule changes, this
    // must change with it, or the planted entries would lie where Replace never meets them.
    std::string Temporary() const { return dir.File(".entry.desktop.tmp"); }

    CTempDir dir;
    mode_t savedUmask = 0;
};

TEST_F(FileReplacementTest, TheTemporaryFileIsAHiddenNeighbour)
{
    const struct
    {
        // The dot goes after the last slash and .tmp goes at the end, so the temporary file stays
        // in the target's own folder. The last two rows cover a path with no slash and one whose
        // only slash is the first character.
        const char* path;
        const char* temporary;
    } cases[] = {
        {"/home/user/.config/autostart/Corvalink.desktop",
         "/home/user/.config/autostart/.Corvalink.desktop.tmp"},
        {"relative/name", "relative/.name.tmp"},
        {"name", ".name.tmp"},
        {"/name", "/.name.tmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileReplacement::TemporaryPathFor(c.path), c.temporary) << c.path;
}

TEST_F(FileReplacementTest, NewTextTakesThePlaceWithTheWantedPermission)
{
    const struct
    {
        const char* name;
        bool existing;
        mode_t mode;
    } cases[] = {
        {"new file, readable by all", false, 0644},
        {"new file, owner only", false, 0600},
        {"over an owner-only file, readable by all", true, 0644},
        {"over a file readable by all, owner only", true, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a target, whatever the case before left there. In the first
        // round there is nothing to remove, and the failing call is harmless.
        unlink(Target().c_str());
        if (c.existing) {
            CTempDir::WriteFile(Target(), "old text\n");
            // The old file gets the other of the two modes: for a wanted 0644 it starts as 0600,
            // and for 0600 as 0644. A replacement that kept the old file's permission would fail
            // in both cases.
            chmod(Target().c_str(), c.mode == 0600 ? 0644 : 0600);
        }
        CFileReplacement::Replace(Target(), "new text\n", c.mode);
        EXPECT_EQ(CTempDir::ReadFile(Target()), "new text\n");
        EXPECT_EQ(PermissionOf(Target()), c.mode);
        // Comparing the whole folder shows that the temporary file is gone too, not just that the
        // target is right.
        EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{"entry.desktop"});
    }
}

TEST_F(FileReplacementTest, AStaleTemporaryEntryIsRemovedAndNeverFollowed)
{
    const struct
    {
        const char* name;
        std::function<void(const std::string& temporary, const std::string& elsewhere)> plant;
    } cases[] = {
        {"a file left by an interrupted replacement",
         [](const std::string& temporary, const std::string&) {
             CTempDir::WriteFile(temporary, "half a text");
             // Read-only for its owner, so opening the leftover for writing would be refused to an
             // ordinary user. The replacement has to remove the entry instead of reusing it.
             chmod(temporary.c_str(), 0400);
         }},
        {"a link to another file",
         [](const std::string& temporary, const std::string& elsewhere) {
             // ASSERT_EQ returns from the lambda only. A failed plant marks the test as failed,
             // but the loop still goes on to the replacement.
             ASSERT_EQ(symlink(elsewhere.c_str(), temporary.c_str()), 0);
         }},
        {"a link to nothing",
         [](const std::string& temporary, const std::string&) {
             ASSERT_EQ(symlink("/nonexistent/target", temporary.c_str()), 0);
         }},
        {"a FIFO", [](const std::string& temporary,
                      const std::string&) { ASSERT_EQ(mkfifo(temporary.c_str(), 0600), 0); }},
    };
    const std::string elsewhere = dir.File("elsewhere");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh in each round, so damage done in one case does not show up as a failure
        // of the next.
        CTempDir::WriteFile(elsewhere, "not ours");
        c.plant(Temporary(), elsewhere);
        CFileReplacement::Replace(Target(), "new text\n", 0644);
        EXPECT_EQ(CTempDir::ReadFile(Target()), "new text\n");
        // Had the new text been written through the planted link, it would have ended up in this
        // file.
        EXPECT_EQ(CTempDir::ReadFile(elsewhere), "not ours");
        EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"elsewhere", "entry.desktop"}));
        unlink(Target().c_str());
    }
}

TEST_F(FileReplacementTest, ATemporaryFileThatAnotherWriterHoldsIsASharingViolation)
{
    CTempDir::WriteFile(Target(), "old text\n");
    CLockedFile other;
    // Opened with EShare::None and kept open across the call to Replace, so the temporary path is
    // in use by a live writer and not merely left over.
    other.Open(Temporary(), CLockedFile::EAccess::Temporary, CLockedFile::EShare::None, 0600);
    ASSERT_TRUE(other.Write("the other writer's text"));
    try {
        CFileReplacement::Replace(Target(), "new text\n", 0644);
        ADD_FAILURE() << "no failure raised";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.GetCause(), CFileException::SharingViolation);
    }
    EXPECT_EQ(CTempDir::ReadFile(Target()), "old text\n");
    // The entry must survive, since removing it as stale would take the file away from a writer
    // that is still using it. The read after Close checks that its text was not touched either.
    EXPECT_TRUE(CTempDir::Exists(Temporary()));
    other.Close();
    EXPECT_EQ(CTempDir::ReadFile(Temporary()), "the other writer's text");
}

TEST_F(FileReplacementTest, AStaleEntryThatCannotBeRemovedFailsWithItsPath)
{
    CTempDir::WriteFile(Target(), "old text\n");
    // A folder with a file inside can be removed neither by unlink nor by rmdir, so the temporary
    // path stays blocked and Replace has to report it.
    ASSERT_EQ(mkdir(Temporary().c_str(), 0700), 0);
    CTempDir::WriteFile(Temporary() + "/inside", "kept");
    try {
        CFileReplacement::Replace(Target(), "new text\n", 0644);
        ADD_FAILURE() << "no failure raised";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.GetCause(), CFileException::NotRegularFile);
        // The message names the temporary path, the entry that is in the way, and not the target
        // the caller passed.
        EXPECT_EQ(std::string(error.what()), "a folder, not a regular file: " + Temporary());
    }
    EXPECT_EQ(CTempDir::ReadFile(Target()), "old text\n");
    EXPECT_EQ(CTempDir::ReadFile(Temporary() + "/inside"), "kept");
}

TEST_F(FileReplacementTest, AFolderThatIsNotThereFailsWithTheCause)
{
    const std::string missing = dir.File("missing/entry.desktop");
    try {
        CFileReplacement::Replace(missing, "text", 0644);
        ADD_FAILURE() << "no failure raised";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.GetCause(), CFileException::FileNotFound);
    }
    // The missing folder must not have been created along the way, nor a temporary file left in
    // its parent.
    EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{});
}

TEST_F(FileReplacementTest, MovesAndFolderFlushesReportTheirFailures)
{
    CTempDir::WriteFile(dir.File("from"), "moved");
    CFileReplacement::MoveInPlace(dir.File("from"), Target());
    EXPECT_EQ(CTempDir::ReadFile(Target()), "moved");
    EXPECT_FALSE(CTempDir::Exists(dir.File("from")));
    // Success has no result to compare: an exception escaping from here would fail the test.
    CFileReplacement::SyncFolderOf(Target());

    const struct
    {
        const char* name;
        // The calls are stored and run later in the loop. They capture by reference, which holds
        // because the loop ends before the test's locals do.
        std::function<void()> call;
        CFileException::Cause cause;
    } failures[] = {
        {"move of a missing file",
         [&] { CFileReplacement::MoveInPlace(dir.File("gone"), Target()); },
         CFileException::FileNotFound},
        {"flush of a missing folder",
         [&] { CFileReplacement::SyncFolderOf(dir.File("missing/file")); },
         CFileException::FileNotFound},
        {"flush of a folder that is a file",
         [&] { CFileReplacement::SyncFolderOf(Target() + "/file"); }, CFileException::BadPath},
    };
    // The last row relies on the move above: Target() is a regular file by now, so Target() +
    // "/file" names a folder part that exists but is no folder. That gives BadPath, where a
    // missing folder gives FileNotFound.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        try {
            f.call();
            ADD_FAILURE() << "no failure raised";
        } catch (const CFileException& error) {
            EXPECT_EQ(error.GetCause(), f.cause);
        }
    }
}

} // namespace
