/*
 * Checks a file wrapper that takes a lock when it opens, against real files in a temporary folder.
 * Most tests put a file or another kind of entry at one path, open it with some access and share
 * mode, and compare what is read, thrown or left in errno with what the disk holds afterwards.
 * Open reports a failure by throwing a CFileException with a cause, while TryOpen returns false
 * and leaves the error number in errno. Data goes in and is checked through the folder helper, so
 * the wrapper is not its own witness.
 */
#include "platform/LockedFile.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/FileErrors.h"
#include "tests/support/HostileEntry.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The test framework builds a new fixture for each test, so every test starts with its own folder.
class LockedFileTest : public ::testing::Test
{
protected:
    // Only makes the name. Nothing exists there until a test writes or creates it, which is why
    // the failure tests can use it as the target of a rename that must not happen.
    std::string Path() const { return dir.File("file.txt"); }
    CTempDir dir;
};

TEST_F(LockedFileTest, ReadsLinesWithoutTheirLineFeedAndTheLastWithoutOne)
{
    // Four cases in one text: a carriage return stays part of its line, an empty line counts as a
    // line and not as the end, and "last" counts though no line feed follows it.
    CTempDir::WriteFile(Path(), "one\r\n\ntwo\nlast");
    CLockedFile file;
    file.Open(Path(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    std::string line;
    std::vector<std::string> lines;
    while (file.ReadLine(line) == CLockedFile::EReadResult::Line)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one\r", "", "two", "last"}));
    // The loop has already used up the first End, so this asks once more and shows that the end is
    // repeatable.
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
        // False means one byte or more beyond the limit. The field `rest` is then not compared.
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
        // A leftover text shows that ReadRest replaces its argument: for the empty file the result
        // must be "" and not "stale".
        std::string rest = "stale";
        // The limit is inclusive: 10000 bytes give true, 10001 give false. In the second case the
        // text is longer than the limit, so a caller must go by the return value before using it.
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
    // All three objects live in one process, so the test relies on locks that belong to each open
    // and not to the process as a whole.
    CLockedFile first;
    CLockedFile second;
    CLockedFile writer;
    first.Open(Path(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    second.Open(Path(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    EXPECT_FILE_ERROR(writer.Open(Path(), CLockedFile::EAccess::Append, CLockedFile::EShare::None),
                      CFileException::SharingViolation);
    // Both readers have to go, as a single shared lock left over would still keep the writer out.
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
    // Emptying the file as part of the open itself would destroy the other writer's text before
    // the lock is refused. The file must therefore be cut only after the lock is won, and the next
    // check reads the text back to prove it.
    EXPECT_FILE_ERROR(file.Open(Path(), CLockedFile::EAccess::Create, CLockedFile::EShare::None),
                      CFileException::SharingViolation);
    EXPECT_EQ(CTempDir::ReadFile(Path()), "held by another writer");
    other.Close();
    // The file exists already, and the mode given to open(2) counts only for a file it creates.
    // The check at the end still expects exactly 0600.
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
    // 300 characters are more than the 255 that common Linux file systems allow in a name, so the
    // open fails with ENAMETOOLONG, which counts as a bad path.
    EXPECT_FILE_ERROR(file.Open(dir.File(std::string(300, 'n')), CLockedFile::EAccess::Read,
                                CLockedFile::EShare::Read),
                      CFileException::BadPath);
    EXPECT_FILE_ERROR(CLockedFile::Rename(dir.File("missing"), Path()),
                      CFileException::FileNotFound);
    EXPECT_FILE_ERROR(CLockedFile::Remove(dir.File("missing")), CFileException::FileNotFound);
    // No open has succeeded on this object. Write answers that with false, whereas ReadLine
    // throws, since its result has to tell a line from the end.
    EXPECT_FALSE(file.Write("x"));
    std::string line;
    EXPECT_FILE_ERROR(file.ReadLine(line), CFileException::Generic);
}

// The text of the failure `call` raised; empty when it raised none.
std::string FailureOf(const std::function<void()>& call, CFileException::Cause& cause)
{
    // Only CFileException is caught, so anything else still fails the test. `cause` is written
    // only on a failure; callers set it beforehand.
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
        {CLockedFile::EAccess::ReadNoLink, "read by its own name"},
        {CLockedFile::EAccess::Create, "create"},
        {CLockedFile::EAccess::Append, "append"},
    };
    for (const auto& a : accesses) {
        for (const SHostileKind& k : kHostileKinds) {
            SCOPED_TRACE(std::string(a.name) + " of a " + k.name);
            // A new folder for each pair of access and kind, so that nothing an earlier round left
            // behind can change the outcome.
            CTempDir folder;
            const std::string path = folder.File("file");
            const CHostileEntry entry(k.kind, path);
            // Only reading follows a link.
            const char* expected = a.access == CLockedFile::EAccess::Read ? k.followedAs : k.seenAs;
            CLockedFile file;
            // Starts with a value other than the expected NotRegularFile, so the check below
            // passes only if the exception set it.
            CFileException::Cause cause = CFileException::Generic;
            const std::string failure = FailureOf(
                [&] { file.Open(path, a.access, CLockedFile::EShare::None, 0600); }, cause);
            // Null stands for an entry that may be opened: reading through a link that leads to a
            // regular file. The text read must then be the target's.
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
            // Holds for success and refusal alike: neither may remove or replace the entry, nor
            // change what a link points to.
            EXPECT_TRUE(entry.StillThere());
            EXPECT_TRUE(entry.VictimUntouched());
        }
    }
}

// For callers that report errno: each refusal and failure of an open gives its error number.
TEST_F(LockedFileTest, TryOpenGivesTheFailuresErrorNumber)
{
    // Neither access below follows links, so even a link to a regular file gives ELOOP. A plain
    // open of a FIFO for reading waits until a writer comes, so an open that waited would hang
    // here instead of giving EINVAL.
    const std::pair<EHostile, int> refusals[] = {
        {EHostile::Folder, EISDIR},
        {EHostile::Fifo, EINVAL},
        {EHostile::LinkToFile, ELOOP},
        {EHostile::LinkToDevice, ELOOP},
    };
    for (const auto& [kind, error] : refusals) {
        for (const CLockedFile::EAccess access :
             {CLockedFile::EAccess::ReadNoLink, CLockedFile::EAccess::Append}) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", access "
                                            << static_cast<int>(access));
            CTempDir folder;
            const CHostileEntry entry(kind, folder.File("file"));
            CLockedFile file;
            // Cleared so that the number checked below cannot be left from an earlier call.
            errno = 0;
            EXPECT_FALSE(file.TryOpen(folder.File("file"), access, CLockedFile::EShare::Read));
            EXPECT_EQ(errno, error);
            EXPECT_FALSE(file.IsOpen());
            EXPECT_TRUE(entry.VictimUntouched());
        }
    }
    CLockedFile missing;
    EXPECT_FALSE(missing.TryOpen(dir.File("missing"), CLockedFile::EAccess::ReadNoLink,
                                 CLockedFile::EShare::Read));
    EXPECT_EQ(errno, ENOENT);
    CTempDir::WriteFile(Path(), "x");
    CLockedFile holder;
    // Share mode None shuts out even a reader, and the attempt returns at once with EWOULDBLOCK
    // instead of waiting. The same reader object can try again once the holder has closed.
    holder.Open(Path(), CLockedFile::EAccess::Append, CLockedFile::EShare::None);
    CLockedFile reader;
    EXPECT_FALSE(
        reader.TryOpen(Path(), CLockedFile::EAccess::ReadNoLink, CLockedFile::EShare::Read));
    EXPECT_EQ(errno, EWOULDBLOCK);
    holder.Close();
    EXPECT_TRUE(
        reader.TryOpen(Path(), CLockedFile::EAccess::ReadNoLink, CLockedFile::EShare::Read));
}

// Read takes what ReadLine left first, then the file in pieces of the caller's size; ReadAt reads
// anywhere without moving where Read goes on.
TEST_F(LockedFileTest, ReadsInPiecesAndAtAnOffset)
{
    std::string content = "head\n";
    for (int i = 0; i < 3000; ++i)
        content += std::to_string(i) + ",";
    // The numbers take 20 + 270 + 3600 + 10000 bytes with their commas, and "head" with its line
    // feed 5 more: 13895 in all, well below the largest piece of 65536.
    CTempDir::WriteFile(Path(), content); // several times the line reader's chunk
    const struct
    {
        const char* name;
        std::size_t piece;
    } cases[] = {{"one byte", 1}, {"an odd size", 777}, {"more than the file", 1 << 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLockedFile file;
        file.Open(Path(), CLockedFile::EAccess::ReadNoLink, CLockedFile::EShare::Read);
        std::string line;
        ASSERT_EQ(file.ReadLine(line), CLockedFile::EReadResult::Line);
        EXPECT_EQ(line, "head");
        char at[5] = {};
        // Offset 1 lies in the line already consumed, and the four bytes run up to offset 5. If
        // this moved the reading position, or dropped what ReadLine had buffered, the rest
        // collected below would differ from the content after "head".
        ASSERT_TRUE(file.ReadAt(1, at, 4));
        EXPECT_EQ(std::string(at, 4), "ead\n");
        std::string rest;
        std::vector<char> piece(c.piece);
        // Zero means the end. A call may give less than a full piece, so only the count it returns
        // is appended.
        for (std::size_t got; (got = file.Read(piece.data(), piece.size())) != 0;) {
            EXPECT_LE(got, c.piece);
            rest.append(piece.data(), got);
        }
        EXPECT_EQ(rest, content.substr(5));
        EXPECT_EQ(file.Read(piece.data(), piece.size()), 0u) << "the end stays the end";
        errno = 0;
        // Starts at 13893 of 13895 bytes and asks for 4, of which only 2 exist. ReadAt gives all
        // or fails; it does not report a short read as success.
        EXPECT_FALSE(file.ReadAt(static_cast<off_t>(content.size()) - 2, at, 4));
        EXPECT_EQ(errno, EIO) << "the file ends before the bytes asked for";
    }
    CLockedFile closed;
    char byte = 0;
    // On a closed file Read throws, because its return value of 0 already means the end. ReadAt
    // can return false and set errno.
    EXPECT_FILE_ERROR(closed.Read(&byte, 1), CFileException::Generic);
    EXPECT_FALSE(closed.ReadAt(0, &byte, 1));
    EXPECT_EQ(errno, EBADF);
}

// An appending writer that cuts its file back: the status shows the cut, and the next write
// lands at the new end.
TEST_F(LockedFileTest, AnAppendedFileIsCutBackAndItsStatusSeen)
{
    CTempDir::WriteFile(Path(), "kept\ncut");
    CLockedFile file;
    file.Open(Path(), CLockedFile::EAccess::Append, CLockedFile::EShare::Read);
    struct stat status
    {
    };
    ASSERT_TRUE(file.Stat(status));
    EXPECT_EQ(status.st_size, 8);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // "kept" and its line feed are 5 of the 8 bytes, so exactly "cut" goes. A write that kept to
    // the old offset 8 would leave a gap of zero bytes in between.
    ASSERT_TRUE(file.Truncate(5));
    ASSERT_TRUE(file.Stat(status));
    EXPECT_EQ(status.st_size, 5);
    // A value no write here could give, so the 4 must come from the call.
    std::size_t written = 99;
    EXPECT_TRUE(file.Write("new\n", written));
    EXPECT_EQ(written, 4u);
    file.Close();
    EXPECT_EQ(CTempDir::ReadFile(Path()), "kept\nnew\n");
    EXPECT_FALSE(file.Stat(status));
    EXPECT_FALSE(file.Truncate(0));
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(file.Write("x", written));
    // The count is reset even when nothing could be written; the 4 from the earlier write must not
    // survive.
    EXPECT_EQ(written, 0u);
}

// A write that the disk takes only part of says how much went out (the file size limit of a
// child stands for the full disk).
TEST_F(LockedFileTest, AWriteCutShortSaysHowMuchWentOut)
{
    CTempDir::WriteFile(Path(), "12345");
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and cannot disturb other tests. The exit codes 10, 11 and 12 tell which step went wrong.
    const int code = RunInChild([&] {
        // The signal's default action ends the process. When it is ignored, the write fails with
        // EFBIG instead and can be reported.
        signal(SIGXFSZ, SIG_IGN);
        CLockedFile file;
        file.Open(Path(), CLockedFile::EAccess::Append, CLockedFile::EShare::None);
        // The file holds 5 bytes and may grow to 8, so of "abcdef" just "abc" fits: Write returns
        // false, yet reports 3.
        rlimit limit{8, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        std::size_t written = 0;
        if (file.Write("abcdef", written))
            return 11;
        return written == 3 ? 0 : 12;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(CTempDir::ReadFile(Path()), "12345abc");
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
        // A folder is the one kind that is refused and left in place. Any other entry gives way to
        // a new regular file.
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
        // For a link this means that the link itself was replaced; writing through it would have
        // changed its target.
        EXPECT_TRUE(entry.VictimUntouched());
    }
}

TEST_F(LockedFileTest, ALineLongerThanTheLimitIsAReadError)
{
    // The line feed is there, so the error comes from the length alone and not from a missing line
    // end.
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
    // The file's size of 101 is known from its status, so the limit is enforced here, before
    // anything is read.
    EXPECT_FILE_ERROR(file.LimitSize(100), CFileException::TooLarge);
    file.Close();
    // A file that tells no true size (this one says 0) is stopped by what is read.
    CLockedFile endless;
    endless.Open("/proc/self/maps", CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    // Does not throw, because the reported size of 0 is within the limit. The limit stays in force
    // for later reads.
    endless.LimitSize(10);
    std::string rest;
    // ReadRest's own limit is far larger, so the failure comes from LimitSize. The two differ in
    // kind: passing the first returns false, passing the second throws.
    EXPECT_FILE_ERROR(endless.ReadRest(rest, 1000000), CFileException::TooLarge);
}

TEST(FileExceptionTest, MapsTheOperatingSystemsCauses)
{
    // EISDIR counts as access denied in this mapping, although Open reports a folder as
    // NotRegularFile. That cause therefore does not come from the error number alone.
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
    // The message is the text of the cause followed by the path.
    const CFileException error(CFileException::DiskFull, "/x/y");
    EXPECT_STREQ(error.what(), "disk full: /x/y");
}

} // namespace
