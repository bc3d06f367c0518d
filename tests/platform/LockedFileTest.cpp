#include "platform/LockedFile.h"

#include "tests/support/FileErrors.h"
#include "tests/support/HostileEntry.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class LockedFileTest : public ::testing::Test
{
protected:
    std::string Path() const { return dir.File("file.txt"); }
    CTempDir dir;
};

TEST_F(LockedFileTest, ReadsLinesWithoutTheirLineFeedAndTheLastWithoutOne)
{
    CTempDir::WriteFile(Path(), "one\r\n\ntwo\nlast");
    CLockedFile file;
    file.Open(Path(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    std::string line;
    std::vector<std::string> lines;
    while (file.ReadLine(line) == CLockedFile::EReadResult::Line)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one\r", "", "two", "last"}));
    EXPECT_EQ(file.ReadLine(line), CLockedFile::EReadResult::End);
}

TEST_F(LockedFileTest, ReadsTheRestUpToALimit)
{
    constexpr std::size_t kLimit = 10000; // more than one read chunk
    const struct
    {
        const char* name;
        std::string content;
        bool linesFirst; // one line read before the rest
        bool withinLimit;
        std::string rest;
    } cases[] = {
        {"empty", "", false, true, ""},
        {"exactly the limit", std::string(kLimit, 'x'), false, true, std::string(kLimit, 'x')},
        {"one byte more", std::string(kLimit + 1, 'x'), false, false, ""},
        {"after a line", "first\nsecond\nthird", true, true, "second\nthird"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir::WriteFile(Path(), c.content);
        CLockedFile file;
        file.Open(Path(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
        std::string line;
        if (c.linesFirst) {
            ASSERT_EQ(file.ReadLine(line), CLockedFile::EReadResult::Line);
        }
        std::string rest = "stale";
        EXPECT_EQ(file.ReadRest(rest, kLimit), c.withinLimit);
        if (c.withinLimit)
            EXPECT_EQ(rest, c.rest);
        else
            EXPECT_GT(rest.size(), kLimit);
    }
}

TEST_F(LockedFileTest, SharedReadersMayMeetButAWriterMayNot)
{
    CTempDir::WriteFile(Path(), "x");
    CLockedFile first;
    CLockedFile second;
    CLockedFile writer;
    first.Open(Path(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    second.Open(Path(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    EXPECT_FILE_ERROR(writer.Open(Path(), CLockedFile::EAccess::Append, CLockedFile::EShare::None),
                      CFileException::SharingViolation);
    first.Close();
    second.Close();
    writer.Open(Path(), CLockedFile::EAccess::Append, CLockedFile::EShare::None);
    EXPECT_TRUE(writer.Write("y"));
    writer.Close();
    EXPECT_EQ(CTempDir::ReadFile(Path()), "xy");
}

TEST_F(LockedFileTest, CreateEmptiesTheFileOnlyOnceItsLockIsHeld)
{
    CTempDir::WriteFile(Path(), "held by another writer");
    CLockedFile other;
    other.Open(Path(), CLockedFile::EAccess::Append, CLockedFile::EShare::None);
    CLockedFile file;
    EXPECT_FILE_ERROR(file.Open(Path(), CLockedFile::EAccess::Create, CLockedFile::EShare::None),
                      CFileException::SharingViolation);
    EXPECT_EQ(CTempDir::ReadFile(Path()), "held by another writer");
    other.Close();
    file.Open(Path(), CLockedFile::EAccess::Create, CLockedFile::EShare::None, 0600);
    EXPECT_TRUE(file.Write("new"));
    EXPECT_TRUE(file.Sync());
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close()) << "closing twice is harmless";
    EXPECT_EQ(CTempDir::ReadFile(Path()), "new");
    struct stat info
    {
    };
    ASSERT_EQ(stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LockedFileTest, FailuresCarryTheirCauses)
{
    CLockedFile file;
    EXPECT_FILE_ERROR(
        file.Open(dir.File("missing"), CLockedFile::EAccess::Read, CLockedFile::EShare::Read),
        CFileException::FileNotFound);
    EXPECT_FILE_ERROR(file.Open(dir.File(std::string(300, 'n')), CLockedFile::EAccess::Read,
                                CLockedFile::EShare::Read),
                      CFileException::BadPath);
    EXPECT_FILE_ERROR(CLockedFile::Rename(dir.File("missing"), Path()),
                      CFileException::FileNotFound);
    EXPECT_FILE_ERROR(CLockedFile::Remove(dir.File("missing")), CFileException::FileNotFound);
    EXPECT_FALSE(file.Write("x"));
    std::string line;
    EXPECT_FILE_ERROR(file.ReadLine(line), CFileException::Generic);
}

// The text of the failure `call` raised; empty when it raised none.
std::string FailureOf(const std::function<void()>& call, CFileException::Cause& cause)
{
    try {
        call();
    } catch (const CFileException& error) {
        cause = error.GetCause();
        return error.what();
    }
    return std::string();
}

TEST_F(LockedFileTest, OnlyARegularFileIsOpenedAndTheRestIsNamedWithItsPath)
{
    const struct
    {
        CLockedFile::EAccess access;
        const char* name;
    } accesses[] = {
        {CLockedFile::EAccess::Read, "read"},
        {CLockedFile::EAccess::Create, "create"},
        {CLockedFile::EAccess::Append, "append"},
    };
    for (const auto& a : accesses) {
        for (const SHostileKind& k : kHostileKinds) {
            SCOPED_TRACE(std::string(a.name) + " of a " + k.name);
            CTempDir folder;
            const std::string path = folder.File("file");
            const CHostileEntry entry(k.kind, path);
            // Only reading follows a link.
            const char* expected = a.access == CLockedFile::EAccess::Read ? k.followedAs : k.seenAs;
            CLockedFile file;
            CFileException::Cause cause = CFileException::Generic;
            const std::string failure = FailureOf(
                [&] { file.Open(path, a.access, CLockedFile::EShare::None, 0600); }, cause);
            if (expected == nullptr) {
                EXPECT_EQ(failure, "");
                std::string rest;
                EXPECT_TRUE(file.ReadRest(rest, 100));
                EXPECT_EQ(rest, CHostileEntry::kVictimText);
            } else {
                EXPECT_EQ(cause, CFileException::NotRegularFile);
                EXPECT_EQ(failure, std::string(expected) + ", not a regular file: " + path);
                EXPECT_FALSE(file.IsOpen());
            }
            EXPECT_TRUE(entry.StillThere());
            EXPECT_TRUE(entry.VictimUntouched());
        }
    }
}

TEST_F(LockedFileTest, ANewFileClearsEveryStaleEntryButAFolder)
{
    for (const SHostileKind& k : kHostileKinds) {
        SCOPED_TRACE(k.name);
        CTempDir folder;
        const std::string path = folder.File("file.tmp");
        const CHostileEntry entry(k.kind, path);
        CLockedFile file;
        CFileException::Cause cause = CFileException::Generic;
        const std::string failure = FailureOf(
            [&] {
                file.Open(path, CLockedFile::EAccess::Temporary, CLockedFile::EShare::None, 0600);
            },
            cause);
        if (k.kind == EHostile::Folder) {
            EXPECT_EQ(cause, CFileException::NotRegularFile);
            EXPECT_EQ(failure, "a folder, not a regular file: " + path);
            EXPECT_TRUE(entry.StillThere());
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_TRUE(file.Write("new"));
            file.Close();
            EXPECT_EQ(CTempDir::ReadFile(path), "new");
        }
        EXPECT_TRUE(entry.VictimUntouched());
    }
}

TEST_F(LockedFileTest, ALineLongerThanTheLimitIsAReadError)
{
    CTempDir::WriteFile(Path(), std::string(CLockedFile::kMaxLineLength + 10, 'x') + "\n");
    CLockedFile file;
    file.Open(Path(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    std::string line;
    EXPECT_FILE_ERROR(file.ReadLine(line), CFileException::Generic);
}

TEST_F(LockedFileTest, ASizeLimitStopsAFileAtOnceOrWhenReadingPassesIt)
{
    CTempDir::WriteFile(Path(), std::string(101, 'x'));
    CLockedFile file;
    file.Open(Path(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    EXPECT_FILE_ERROR(file.LimitSize(100), CFileException::TooLarge);
    file.Close();
    // A file that tells no true size (this one says 0) is stopped by what is read.
    CLockedFile endless;
    endless.Open("/proc/self/maps", CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    endless.LimitSize(10);
    std::string rest;
    EXPECT_FILE_ERROR(endless.ReadRest(rest, 1000000), CFileException::TooLarge);
}

TEST(FileExceptionTest, MapsTheOperatingSystemsCauses)
{
    const std::pair<int, CFileException::Cause> cases[] = {
        {ENOENT, CFileException::FileNotFound}, {EACCES, CFileException::AccessDenied},
        {EPERM, CFileException::AccessDenied},  {EROFS, CFileException::AccessDenied},
        {EISDIR, CFileException::AccessDenied}, {EWOULDBLOCK, CFileException::SharingViolation},
        {ENOTDIR, CFileException::BadPath},     {ENAMETOOLONG, CFileException::BadPath},
        {ELOOP, CFileException::BadPath},       {ENOSPC, CFileException::DiskFull},
        {EDQUOT, CFileException::DiskFull},     {EIO, CFileException::Generic},
    };
    for (const auto& [error, cause] : cases)
        EXPECT_EQ(CFileException::CauseFromErrno(error), cause) << "errno " << error;
    const CFileException error(CFileException::DiskFull, "/x/y");
    EXPECT_STREQ(error.what(), "disk full: /x/y");
}

} // namespace
