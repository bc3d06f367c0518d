/*
 * Checks the connection history log by writing entries into a temporary folder and comparing the
 * whole file, byte for byte in most tests, with text built by hand. KnownConnection supplies the
 * input and KnownEntry the matching output, so a changed number in one needs the same change in
 * the other. Append drives the usual path of open, write and close under a fixed clock, while
 * tests of locking and failure use log objects directly. Those cover a file held by the same or
 * another process, things that are not regular files, and entries that cannot be built. The
 * parameterized tests at the end exercise the one-call AppendEntry, which also decides whether a
 * connection deserves an entry.
 */
#include "core/HistoryLog.h"

#include "core/RouterInfo.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/HostileEntry.h"
#include "tests/support/TempDir.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kEndTime = 1700000000;
constexpr const char* kEndText = "Tue Nov 14 22:13:20 2023";
// The default for speed unit 0: 102400 and 25600 bytes per second, each divided by 1024.
constexpr const char* kSpeedsInKilobytes = "100.0 KB/s Downstream, 25.0 KB/s Upstream";

// A connection of 1 h 2 min 5 s at 7937/812 Kbps that moved 50 and 10 MB.
CRouterInfo KnownConnection(unsigned statusId)
{
    CRouterInfo info;
    info.connectionDuration = 3725; // started 21:11:15
    info.statsDuration = 3600;
    // Rates are divided by 1024 and cut, not rounded: 8128000 / 1024 = 7937.5 appears as 7937, and
    // 832000 / 1024 = 812.5 as 812. The halves make a switch to rounding show up.
    info.downRate = 8128000;
    info.upRate = 832000;
    // 50 * 1024 * 1024 bytes; the upstream count is 10 * 1024 * 1024.
    info.bytesDown = 52428800;
    info.bytesUp = 10485760;
    info.avgDownSpeed = 102400.0;
    info.avgUpSpeed = 25600.0;
    info.ipAddress = "81.2.69.160";
    info.statsValid = true;
    info.connected = true;
    // The entry's closing line takes its text from this string number. A number without a text
    // makes the write fail.
    info.statusMessage = static_cast<std::int32_t>(statusId);
    return info;
}

// Ten lines, each ended by CR LF, with the two blank ones at the end separating entries. The start
// time is derived, since the connection data holds just a duration: 22:13:20 less 3725 s gives
// 21:11:15.
std::string KnownEntry(const std::string& status, const std::string& speeds = kSpeedsInKilobytes)
{
    return "Connection Established (7937 Kbps Downstream, 812 Kbps Upstream): "
           "Tue Nov 14 21:11:15 2023\r\n"
           "\r\n"
           "Session Duration:   01 hr(s), 02 min(s), 05 sec(s)\r\n"
           "Data Transferred:   50.00 MB Downstream, 10.00 MB Upstream\r\n"
           "Average Speed:      " +
           speeds +
           "\r\n"
           "Stats Duration:     01 hr(s), 00 min(s), 00 sec(s)\r\n"
           "\r\n" +
           status + " (81.2.69.160): " + kEndText +
           "\r\n"
           "\r\n"
           "\r\n";
}

// googletest builds a new fixture object for each test, so every test gets its own folder and
// starts without a log file.
class HistoryLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The time and its text must not depend on the machine that runs the test.
        setenv("TZ", "UTC", 1);
        // Makes the C library take over the TZ value just set. It also undoes the zone that
        // another test in this process may have chosen.
        tzset();
        std::setlocale(LC_ALL, "C");
    }

    // One entry the way the main window writes it: open, write, close.
    bool Append(const CRouterInfo& info, int speedUnit = 0)
    {
        CHistoryLog log(folder.Path());
        log.SetClock([] { return kEndTime; });
        if (!log.OpenLog())
            return false;
        const bool written = log.WriteEntry(info, speedUnit);
        // CloseLog stands first so that a failed write cannot short-circuit it. The result is true
        // when both the write and the close succeeded.
        return log.CloseLog() && written;
    }

    std::string Content() const { return CTempDir::ReadFile(Path()); }
    std::string Path() const { return folder.File("History.log"); }

    CTempDir folder;
};

struct SStatusCase
{
    unsigned id;
    const char* text;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it, failures would show the raw bytes of the struct.
void PrintTo(const SStatusCase& statusCase, std::ostream* out)
{
    *out << statusCase.text;
}

// The base already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class HistoryStatusTest : public HistoryLogTest, public ::testing::WithParamInterface<SStatusCase>
{
};

TEST_P(HistoryStatusTest, WritesTheTenLinesOfTheEndedConnection)
{
    ASSERT_TRUE(Append(KnownConnection(GetParam().id)));
    EXPECT_EQ(Content(), KnownEntry(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayAConnectionEnds, HistoryStatusTest,
    ::testing::Values(SStatusCase{strings::IDS_CONNECTION_CLOSED, "Connection Closed"},
                      SStatusCase{strings::IDS_CONNECTION_LOST, "Connection Lost"},
                      SStatusCase{strings::IDS_APPLICATION_CLOSED, "Application Closed"},
                      SStatusCase{strings::IDS_APPLICATION_DISCONNECTED,
                                  "Application Disconnected"}));

TEST_F(HistoryLogTest, AverageSpeedsFollowTheChosenUnit)
{
    // Unit 1 shows kilobits: 102400 * 8 / 1024 = 800 and 25600 * 8 / 1024 = 200. The line rates in
    // the heading keep their form.
    ASSERT_TRUE(Append(KnownConnection(strings::IDS_APPLICATION_CLOSED), 1));
    EXPECT_EQ(Content(),
              KnownEntry("Application Closed", "800 Kbps Downstream, 200 Kbps Upstream"));
}

TEST_F(HistoryLogTest, EntriesFollowOneAnotherAndNothingIsTruncated)
{
    // Text that is already there must survive both appends, each of which opens the file anew.
    CTempDir::WriteFile(Path(), "earlier runs\r\n");
    ASSERT_TRUE(Append(KnownConnection(strings::IDS_CONNECTION_CLOSED)));
    ASSERT_TRUE(Append(KnownConnection(strings::IDS_APPLICATION_CLOSED)));
    EXPECT_EQ(Content(), "earlier runs\r\n" + KnownEntry("Connection Closed") +
                             KnownEntry("Application Closed"));
}

TEST_F(HistoryLogTest, UnknownValuesShowThePlaceholder)
{
    // Apart from the status, the values stay as constructed and count as unknown. The end time
    // still appears because it comes from the clock, but no start can be derived without a
    // duration.
    CRouterInfo info;
    info.statusMessage = strings::IDS_CONNECTION_LOST;
    ASSERT_TRUE(Append(info));
    EXPECT_EQ(Content(),
              "Connection Established (------- Downstream, ------- Upstream): -------\r\n"
              "\r\n"
              "Session Duration:   -------\r\n"
              "Data Transferred:   ------- Downstream, ------- Upstream\r\n"
              "Average Speed:      ------- Downstream, ------- Upstream\r\n"
              "Stats Duration:     -------\r\n"
              "\r\n"
              "Connection Lost (-------): Tue Nov 14 22:13:20 2023\r\n"
              "\r\n"
              "\r\n");
}

TEST_F(HistoryLogTest, ABusyFileFailsThatEntryOnly)
{
    CHistoryLog holder(folder.Path());
    ASSERT_TRUE(holder.OpenLog());
    // The lock also works between two objects of one process, and the refused entry is not kept
    // for later: the file ends up with the second entry alone.
    EXPECT_FALSE(Append(KnownConnection(strings::IDS_CONNECTION_CLOSED)));
    ASSERT_TRUE(holder.CloseLog());

    ASSERT_TRUE(Append(KnownConnection(strings::IDS_APPLICATION_CLOSED)));
    EXPECT_EQ(Content(), KnownEntry("Application Closed"));
}

TEST_F(HistoryLogTest, AnotherRunningCopyFindsTheFileBusyWhileOneWrites)
{
    CHistoryLog holder(folder.Path());
    ASSERT_TRUE(holder.OpenLog());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CHistoryLog other(folder.Path());
        // Exit code 0 means that the open was refused. _exit skips destructors and exit handlers,
        // so the child does not clean up the fixture it inherited from the parent.
        _exit(other.OpenLog() ? 1 : 0);
    }
    int status = -1;
    // The parent waits before it closes, so the file is held for the child's whole attempt.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second copy opened it";
    EXPECT_TRUE(holder.CloseLog());
}

TEST_F(HistoryLogTest, AnEntryThatCannotBeBuiltWritesNothing)
{
    EXPECT_FALSE(Append(KnownConnection(0))); // no status text has number 0
    {
        // The missing text belongs to the fifth line, yet the file must stay empty: the lines
        // before it may not be written on their own.
        CStringTable::CScopedMissing missing(strings::IDS_HISTORY_AVERAGE_SPEED);
        EXPECT_FALSE(Append(KnownConnection(strings::IDS_CONNECTION_CLOSED)));
    }
    EXPECT_EQ(Content(), "");
}

TEST_F(HistoryLogTest, WithoutAnOpenFileOnlyTheCloseSucceeds)
{
    CHistoryLog log(folder.Path());
    // WriteEntry does not open the file itself, and the failed call must not create it either.
    EXPECT_FALSE(log.WriteEntry(KnownConnection(strings::IDS_CONNECTION_CLOSED), 0));
    EXPECT_TRUE(log.CloseLog());
    EXPECT_FALSE(CTempDir::Exists(Path()));
}

TEST_F(HistoryLogTest, AFolderThatCannotHoldTheFileFailsTheOpen)
{
    CHistoryLog missingFolder(folder.File("no-such-folder/"));
    EXPECT_FALSE(missingFolder.OpenLog());

    // Read and enter, but no write permission, so the log file cannot be created in the folder.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0500), 0);
    CHistoryLog readOnly(folder.Path());
    // The result is kept for later so that the log is closed and the folder writable again before
    // anything is checked.
    const bool opened = readOnly.OpenLog();
    readOnly.CloseLog();
    chmod(folder.Path().c_str(), 0700);
    if (geteuid() != 0) { // root writes anywhere
        EXPECT_FALSE(opened);
    }
}

TEST_F(HistoryLogTest, AnythingButAFileInItsPlaceIsRefusedAndNamed)
{
    for (const SHostileKind& k : kHostileKinds) {
        SCOPED_TRACE(k.name);
        CTempDir hostile;
        const std::string path = hostile.File("History.log");
        const CHostileEntry entry(k.kind, path);
        CHistoryLog log(hostile.Path());
        // No OpenLog comes first, because AppendEntry opens the file itself and passes on the
        // reason when that fails.
        EXPECT_FALSE(log.AppendEntry(KnownConnection(strings::IDS_CONNECTION_CLOSED), 0));
        EXPECT_EQ(log.LastError(), std::string(k.seenAs) + ", not a regular file: " + path);
        EXPECT_TRUE(entry.StillThere());
        EXPECT_TRUE(entry.VictimUntouched());
    }
}

TEST_F(HistoryLogTest, AFileHeldElsewhereIsNamedAsBusy)
{
    CHistoryLog holder(folder.Path());
    ASSERT_TRUE(holder.OpenLog());
    CHistoryLog log(folder.Path());
    EXPECT_FALSE(log.OpenLog());
    EXPECT_EQ(log.LastError(), "sharing violation: " + Path());
    holder.CloseLog();
    // The object that was refused can try again, and a successful open clears its earlier error
    // text.
    EXPECT_TRUE(log.OpenLog());
    EXPECT_EQ(log.LastError(), "");
    log.CloseLog();
}

TEST_F(HistoryLogTest, AForgottenCloseDoesNotKeepTheFileBusy)
{
    {
        // Leaving the scope destroys the log while it is open, and the destructor has to release
        // the file.
        CHistoryLog careless(folder.Path());
        ASSERT_TRUE(careless.OpenLog());
    }
    EXPECT_TRUE(Append(KnownConnection(strings::IDS_CONNECTION_CLOSED)));
}

TEST_F(HistoryLogTest, UsesTheLocalTimeZone)
{
    // POSIX counts offsets westward, so CET-1 is one hour ahead of UTC, without summer time. The
    // same clock value now reads 23:13:20, and the start 22:11:15.
    setenv("TZ", "CET-1", 1);
    tzset();
    ASSERT_TRUE(Append(KnownConnection(strings::IDS_CONNECTION_CLOSED)));
    const std::string content = Content();
    EXPECT_NE(content.find("Tue Nov 14 22:11:15 2023\r\n"), std::string::npos) << content;
    EXPECT_NE(content.find("(81.2.69.160): Tue Nov 14 23:13:20 2023\r\n"), std::string::npos)
        << content;
}

// A connection that has just come up: the start is the end, and the duration is zero, not
// unknown.
TEST_F(HistoryLogTest, AConnectionNoSecondsOldStartsWhenItEnds)
{
    CRouterInfo info = KnownConnection(strings::IDS_CONNECTION_LOST);
    // Zero shortens the text to its seconds part, while the 3600 s of the statistics keep their
    // zero minutes and seconds.
    info.connectionDuration = 0;
    ASSERT_TRUE(Append(info));
    EXPECT_EQ(Content(), "Connection Established (7937 Kbps Downstream, 812 Kbps Upstream): "
                         "Tue Nov 14 22:13:20 2023\r\n"
                         "\r\n"
                         "Session Duration:   00 sec(s)\r\n"
                         "Data Transferred:   50.00 MB Downstream, 10.00 MB Upstream\r\n"
                         "Average Speed:      100.0 KB/s Downstream, 25.0 KB/s Upstream\r\n"
                         "Stats Duration:     01 hr(s), 00 min(s), 00 sec(s)\r\n"
                         "\r\n"
                         "Connection Lost (81.2.69.160): Tue Nov 14 22:13:20 2023\r\n"
                         "\r\n"
                         "\r\n");
}

// The result and the entry are separate expectations: skipping a connection without averages
// counts as success although nothing is written.
struct SAppendCase
{
    const char* name;
    bool statsValid;
    bool fileBusy;
    bool expectedResult;
    bool expectedEntry;
};

class HistoryAppendTest : public HistoryLogTest, public ::testing::WithParamInterface<SAppendCase>
{
};

void PrintTo(const SAppendCase& appendCase, std::ostream* out)
{
    *out << appendCase.name;
}

TEST_P(HistoryAppendTest, AppendsOnlyTheEntriesOfConnectionsWithAverages)
{
    const SAppendCase& c = GetParam();
    CRouterInfo info = KnownConnection(strings::IDS_CONNECTION_CLOSED);
    info.statsValid = c.statsValid;
    // Created in each case but opened just for the busy ones; closing it unopened succeeds too, so
    // the later close needs no condition.
    CHistoryLog holder(folder.Path());
    if (c.fileBusy) {
        ASSERT_TRUE(holder.OpenLog());
    }
    CHistoryLog log(folder.Path());
    log.SetClock([] { return kEndTime; });
    EXPECT_EQ(log.AppendEntry(info, 0), c.expectedResult);
    ASSERT_TRUE(holder.CloseLog());
    EXPECT_EQ(Content(), c.expectedEntry ? KnownEntry("Connection Closed") : "");
    // Nothing is left held: the next writer gets the file.
    EXPECT_TRUE(Append(KnownConnection(strings::IDS_APPLICATION_CLOSED)));
}

INSTANTIATE_TEST_SUITE_P(
    OneGo, HistoryAppendTest,
    ::testing::Values(SAppendCase{"with averages", true, false, true, true},
                      SAppendCase{"without averages", false, false, true, false},
                      SAppendCase{"without averages, file busy", false, true, true, false},
                      SAppendCase{"file busy", true, true, false, false}));

} // namespace
