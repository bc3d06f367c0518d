// The samples file on disk: its exact bytes, a cut last line, entries planted at its name and
// the removal of old files.
#include "samples/SamplesLog.h"

#include "core/RouterInfo.h"
#include "samples/SampleLine.h"
#include "samples/SamplesReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/LocalZone.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Five hours after local midnight, which the offsets used below build on: 68400 s (19 h) later is
// the next midnight, and 29 h earlier is the start of the 23rd.
constexpr std::time_t kChristmasEve = 1798084800; // 2026-12-24 05:00:00 +01:00
// Summer time is in force here, so a log using one fixed offset would write +01:00 and fail.
constexpr std::time_t kMidsummer = 1782900000;    // 2026-07-01 12:00:00 +02:00
// The header is spelled out here and not taken from CSampleLine, so a change of a column's name,
// order or line end fails the tests that compare whole files.
constexpr const char* kHeaderLine =
    "time (ISO 8601),line up (0/1),PPP up (0/1),downstream rate (bit/s),upstream rate (bit/s),"
    "received (bytes),sent (bytes),downstream speed (bytes/s),upstream speed (bytes/s),"
    "network load (%),processor load (%),connection duration (s),router uptime (s)\r\n";

// One step in a series of readings. The steps share one CRouterInfo and depend on what the earlier
// ones left in it, so neither their order nor their times can be changed alone.
struct SReadingCase
{
    const char* name;
    // Brings the shared router state to this reading, before the sample is made.
    std::function<void(CRouterInfo&)> update;
    std::time_t when;
    // The exact bytes expected in the file, with the carriage return and line feed.
    const char* line;
};

// One connection seen twice (the first reading has no current speed yet), then the line gone,
// then a router that reports nothing but the link being down.
std::vector<SReadingCase> ReadingCases()
{
    return {
        {"first reading of a connection",
         [](CRouterInfo& info) {
             info.UpdateOnline(3600, 3600, "8128", "832", "52428800", "10485760", "81.2.69.160",
                               "5", "12", 86400);
         },
         kChristmasEve,
         // The rates in SI bit/s: the console's "8128 Kbps" is 8128000.
         "2026-12-24T05:00:00+01:00,1,1,8128000,832000,52428800,10485760,,,5,12,"
         "3600,86400\r\n"},
        {"second reading with current speeds",
         [](CRouterInfo& info) {
             // The speeds come from the difference to the reading before, 10 s earlier: 52439040 -
             // 52428800 = 10240 bytes give 1024.0 bytes/s down, and 10486784 - 10485760 = 1024
             // bytes give 102.4 up. The first reading has nothing to subtract from, so its two
             // speed fields are empty.
             info.UpdateOnline(3610, 3610, "8128", "832", "52439040", "10486784", "81.2.69.160",
                               "7", "13", 86410);
         },
         kChristmasEve + 10,
         "2026-12-24T05:00:10+01:00,1,1,8128000,832000,52439040,10486784,"
         "1024.0,102.4,7,13,3610,86410\r\n"},
        {"line down", [](CRouterInfo& info) { info.UpdateOffline("0", "3", 86420); },
         kChristmasEve + 20, "2026-12-24T05:00:20+01:00,0,0,,,,,,,0,3,,86420\r\n"},
        {"nothing known", [](CRouterInfo& info) { info.UpdateOffline("", "", -1); },
         kChristmasEve + 30, "2026-12-24T05:00:30+01:00,0,0,,,,,,,,,,\r\n"},
    };
}

// Appends the cases' readings in order and returns the expected file content.
std::string AppendReadingCases(CSamplesLog& log)
{
    // This one object lives through the loop, because the second reading needs the counters of the
    // first for its speeds.
    CRouterInfo info;
    std::string expected = kHeaderLine;
    for (const SReadingCase& c : ReadingCases()) {
        c.update(info);
        EXPECT_TRUE(log.Append(CSamplesLog::MakeSample(info, c.when))) << c.name;
        expected += c.line;
    }
    return expected;
}

// The log picks a file by local date, so the zone is fixed for each test: without it the file
// names and the written offsets would follow the machine. Each test gets a folder of its own.
class SamplesLogTest : public ::testing::Test
{
protected:
    std::string TodaysFile() const { return folder.File("Samples-2026-12-24.csv"); }

    CLocalZone zone{CLocalZone::kCentralEurope};
    CTempDir folder;
};

TEST_F(SamplesLogTest, LinesOfReadingsAreExact)
{
    CSamplesLog log(folder.Path());
    const std::string expected = AppendReadingCases(log);
    log.Close();
    EXPECT_EQ(CTempDir::ReadFile(TodaysFile()), expected);
}

TEST_F(SamplesLogTest, NumbersStayInTheCLocaleUnderADecimalComma)
{
    CTempDir localeFolder;
    // The whole locale is switched, not just its numeric part. A formatter that followed it would
    // write 102,4, and the extra comma would also shift the fields behind it.
    if (!SelectDecimalCommaLocale(localeFolder, LC_ALL))
        GTEST_SKIP() << "no locale with a decimal comma can be made on this machine";
    CSamplesLog log(folder.Path());
    const std::string expected = AppendReadingCases(log);
    log.Close();
    const std::string written = CTempDir::ReadFile(TodaysFile());
    std::vector<SSample> read;
    // The file is read back while the comma locale is still set, so that the parser is tested
    // under it as well as the formatter.
    const bool readBack =
        CSamplesReader(folder.Path()).Load(kChristmasEve, kChristmasEve + 60, read);
    // The locale belongs to the process. It is put back before the first check that can end the
    // test early, or a failure would carry the decimal comma into the tests that follow.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(readBack);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_DOUBLE_EQ(read[1].upSpeed, 102.4);
}

TEST_F(SamplesLogTest, EachLocalDateHasAFileOfItsOwn)
{
    CSamplesLog log(folder.Path());
    SSample winter = CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve);
    SSample summer = CSamplesLog::MakeSample(CRouterInfo(), kMidsummer);
    // 23:59:59 and 00:00:00 local time fall on two dates.
    SSample beforeMidnight = CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve + 68399);
    // One second after the sample before, yet it belongs to Samples-2026-12-25.csv. The limit is
    // local midnight; in UTC both samples fall on the 24th, at 22:59:59 and 23:00:00.
    SSample afterMidnight = CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve + 68400);
    // A single log takes the four samples in order of time, so it has to change files twice while
    // running and write a header into each new one.
    for (const SSample* sample : {&summer, &winter, &beforeMidnight, &afterMidnight})
        EXPECT_TRUE(log.Append(*sample));
    log.Close();
    EXPECT_EQ(CTempDir::ReadFile(folder.File("Samples-2026-07-01.csv")),
              std::string(kHeaderLine) + "2026-07-01T12:00:00+02:00,0,0,,,,,,,,,,\r\n");
    EXPECT_EQ(CTempDir::ReadFile(TodaysFile()), std::string(kHeaderLine) +
                                                    "2026-12-24T05:00:00+01:00,0,0,,,,,,,,,,\r\n" +
                                                    "2026-12-24T23:59:59+01:00,0,0,,,,,,,,,,\r\n");
    EXPECT_EQ(CTempDir::ReadFile(folder.File("Samples-2026-12-25.csv")),
              std::string(kHeaderLine) + "2026-12-25T00:00:00+01:00,0,0,,,,,,,,,,\r\n");
}

TEST_F(SamplesLogTest, ALaterRunAppendsWithoutASecondHeader)
{
    std::string expected;
    {
        // The inner block destroys the first log before the second is made, as the end of a run
        // would.
        CSamplesLog first(folder.Path());
        expected = AppendReadingCases(first);
    }
    // The second log finds a file that already has content, so it must add its line directly
    // behind the old ones.
    CSamplesLog second(folder.Path());
    EXPECT_TRUE(second.Append(CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve + 40)));
    second.Close();
    EXPECT_EQ(CTempDir::ReadFile(TodaysFile()),
              expected + "2026-12-24T05:00:40+01:00,0,0,,,,,,,,,,\r\n");
}

// Three lines of a later run, after the reading cases' four.
constexpr std::time_t kLaterTimes[] = {kChristmasEve + 50, kChristmasEve + 60, kChristmasEve + 70};
constexpr const char* kLaterLines = "2026-12-24T05:00:50+01:00,0,0,,,,,,,,,,\r\n"
                                    "2026-12-24T05:01:00+01:00,0,0,,,,,,,,,,\r\n"
                                    "2026-12-24T05:01:10+01:00,0,0,,,,,,,,,,\r\n";

bool AppendLaterLines(CSamplesLog& log)
{
    // Append stands on the left of the && in the loop, so the later lines are still tried after
    // one has failed and the result tells whether all went in.
    bool appended = true;
    for (std::time_t when : kLaterTimes)
        appended = log.Append(CSamplesLog::MakeSample(CRouterInfo(), when)) && appended;
    return appended;
}

TEST_F(SamplesLogTest, ACutLastLineIsIgnoredAndCutOffByTheNextRun)
{
    std::string whole;
    {
        CSamplesLog log(folder.Path());
        whole = AppendReadingCases(log);
    }
    // The line a crash interrupts. It would be valid if whole, so what keeps a fragment out is its
    // missing line end or its missing fields.
    const std::string fifth = "2026-12-24T05:00:40+01:00,1,1,8323072,851968,52449280,10487808,"
                              "1024.0,102.4,7,13,3620,86430\r\n";
    struct SCut
    {
        const char* name;
        std::string before; // the file as the crash left it
        std::string kept;   // what of it a later run keeps
    };
    // The second cut leaves a complete set of fields and a carriage return: only the line feed
    // makes a line count. In the last case the 30 bytes of header are thrown away and a full
    // header is written in their place, so what stands before the new lines is the header alone.
    const std::vector<SCut> cuts = {
        // Ended, the fragment would read as a sample of a router up for 864 s.
        {"inside the last field", whole + fifth.substr(0, fifth.size() - 4), whole},
        {"between the carriage return and the line feed", whole + fifth.substr(0, fifth.size() - 1),
         whole},
        {"inside the time", whole + fifth.substr(0, 12), whole},
        {"inside the header", std::string(kHeaderLine).substr(0, 30), kHeaderLine},
    };
    for (const SCut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        CTempDir::WriteFile(TodaysFile(), cut.before);
        std::vector<SSample> read;
        // The reader runs before any log has repaired the file, so it has to leave out the
        // fragment by itself. The span reaches to 05:01:20 and would include the cut sample of
        // 05:00:40.
        ASSERT_TRUE(CSamplesReader(folder.Path()).Load(kChristmasEve, kChristmasEve + 80, read));
        EXPECT_EQ(read.size(), cut.kept == whole ? 4u : 0u) << "the cut line is not read";

        // A new log on the damaged file plays the next run. The fragment must go before its first
        // line is added, or the two would join into one damaged line.
        CSamplesLog log(folder.Path());
        EXPECT_TRUE(AppendLaterLines(log));
        log.Close();
        EXPECT_EQ(CTempDir::ReadFile(TodaysFile()), cut.kept + kLaterLines);
    }
}

// A write cut short by a full disk, made so by the file size limit in a child.
TEST_F(SamplesLogTest, ALineCutByAFullDiskIsCutOffAndTheNextLineKept)
{
    std::string whole;
    {
        CSamplesLog log(folder.Path());
        whole = AppendReadingCases(log);
    }
    struct SFull
    {
        const char* name;
        std::string before;
        std::size_t room; // bytes the disk takes beyond `before`
        std::string kept; // the file after the failed write
    };
    // A limit of 30 bytes falls inside the line or the header, and what was there before must
    // remain. In the last case the room is exactly the header's length: the header is whole and
    // stays, while not one byte of the sample fits.
    const std::vector<SFull> cases = {
        {"inside a sample line", whole, 30, whole},
        {"inside the header of a new file", "", 30, ""},
        {"right after the header of a new file", "", std::string(kHeaderLine).size(), kHeaderLine},
    };
    for (const SFull& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir::WriteFile(TodaysFile(), c.before);
        // The limit counts from the start of the file, not from the write, so the bytes already
        // there have to be added to the room.
        const rlim_t full = c.before.size() + c.room;
        // The limit and the ignored signal apply to a whole process, so they are set in a child
        // and end with it. The child reports by its exit code, a different one for each step that
        // can fail.
        const int code = RunInChild([&] {
            // Going past the size limit raises SIGXFSZ, which ends the process by default;
            // ignored, it leaves the write to fail with an error, as on a full disk.
            signal(SIGXFSZ, SIG_IGN);
            CSamplesLog log(folder.Path());
            // Only the soft limit is lowered. An unprivileged process cannot raise its hard limit
            // again, and the child has to lift the limit further down. Where the hard limit is
            // already finite, such a process fails here with code 10.
            rlimit limit{full, RLIM_INFINITY};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 10;
            errno = 0;
            if (log.Append(CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve + 40)))
                return 11;
            // A write that crosses the limit returns a smaller count and sets no error, and one
            // that starts at the limit fails with EFBIG. The ENOSPC expected here is therefore the
            // log's own answer to a line that did not fit.
            if (errno != ENOSPC)
                return 12;
            struct stat info
            {
            };
            // The size is checked while the same log is still open, so the fragment must be
            // removed by the failed Append itself and not by a later run.
            if (stat(TodaysFile().c_str(), &info) != 0 ||
                static_cast<std::size_t>(info.st_size) != c.kept.size())
                return 13; // the fragment is still there
            // Space is free again. The same log object goes on, which shows that one failure does
            // not put it out of use.
            limit.rlim_cur = RLIM_INFINITY;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 14;
            return AppendLaterLines(log) ? 0 : 15;
        });
        EXPECT_EQ(code, 0);
        // Where nothing was kept, the file is empty after the failure, and the next Append has to
        // write the header again before its line.
        EXPECT_EQ(CTempDir::ReadFile(TodaysFile()),
                  (c.kept.empty() ? std::string(kHeaderLine) : c.kept) + kLaterLines);
    }
}

TEST_F(SamplesLogTest, ReadingSkipsWhatIsNotASample)
{
    // Kept without a line end, so that it can be placed once with CR LF and once with a bare line
    // feed; both are read.
    const std::string good = "2026-12-24T05:00:00+01:00,1,1,8323072,851968,1,2,3.5,4.0,5,6,7,8";
    CTempDir::WriteFile(TodaysFile(), std::string(kHeaderLine) + good + "\r\n" + "garbage\r\n" +
                                          std::string(10000, 'x') + "\n" + kHeaderLine + good +
                                          "\n" + "\r\n");
    std::vector<SSample> read;
    // The span starts and ends at the very second of the two samples, so both of its ends must be
    // inclusive for them to be found.
    ASSERT_TRUE(CSamplesReader(folder.Path()).Load(kChristmasEve, kChristmasEve, read));
    ASSERT_EQ(read.size(), 2u) << "a second header, a damaged and an overlong line are skipped";
    EXPECT_EQ(read[0], read[1]);
    EXPECT_EQ(read[0].bytesSent, 2);
}

// A file of several read chunks, with a first line of every length up to a sample line's, so
// that the chunks' ends fall at every place of a line: each sample is read once, in order.
TEST_F(SamplesLogTest, EveryLineOfAFileLongerThanTheReadChunkIsRead)
{
    // A line has 48 bytes: 25 for the time, 2 for the flags, 7 for the counter, 12 commas and the
    // line end. 5000 of them make 240000 bytes. The counter stays at seven digits up to 1004999,
    // so the lines are of equal length.
    constexpr int kLines = 5000; // 234 KiB: three chunk ends
    std::string lines;
    std::size_t lineLength = 0;
    for (int i = 0; i < kLines; ++i) {
        SSample sample{.time = kChristmasEve + i, .utcOffset = 3600, .bytesReceived = 1000000 + i};
        const std::string line = CSampleLine::Format(sample) + std::string(CSampleLine::kLineEnd);
        lineLength = line.size();
        lines += line;
    }
    // 3 << 16 is 196608, the end of the third chunk of 64 KiB. The check fails if shorter lines
    // ever make the file too small for the test to mean anything; with a larger read chunk the
    // number of lines has to grow too.
    ASSERT_GT(lines.size(), std::size_t{3} << 16);
    // Each step moves the lines one byte against the chunk ends. Shifts 0 to 49 exceed the 48
    // bytes of a line, so a chunk end falls once on each place in it, between CR and LF included.
    for (std::size_t shift = 0; shift <= lineLength + 1; ++shift) {
        SCOPED_TRACE(testing::Message() << "a first line of " << shift << " bytes");
        // Shift 1 is a lone line feed and longer ones are # signs with a line feed. None of these
        // is a sample, so the first line must not be counted.
        const std::string first = shift == 0 ? "" : std::string(shift - 1, '#') + "\n";
        CTempDir::WriteFile(TodaysFile(), first + lines);
        int count = 0;
        bool inOrder = true;
        ASSERT_TRUE(CSamplesReader::ReadFile(TodaysFile(), [&](const SSample& sample) {
            // Time and counter both follow from the running number, so a line lost, read twice or
            // joined from two wrong halves breaks the order even if the final count happens to
            // fit.
            inOrder = inOrder && sample.time == kChristmasEve + count &&
                      sample.bytesReceived == 1000000 + count;
            ++count;
        }));
        EXPECT_EQ(count, kLines);
        EXPECT_TRUE(inOrder);
    }
}

struct SPlantedCase
{
    const char* name;
    // Puts the entry at the path where the log will want its file. An ASSERT in it ends only this
    // function, not the test.
    std::function<void(const CTempDir&, const std::string& path)> plant;
    // The errno expected from Append, which tells a caller the kind of entry without reading the
    // message.
    int error;
    std::string said; // what the message calls the entry
};

TEST_F(SamplesLogTest, AnythingButAPlainFileAtTheNameIsRefused)
{
    const std::vector<SPlantedCase> cases = {
        {"link to a file",
         [](const CTempDir& dir, const std::string& path) {
             CTempDir::WriteFile(dir.File("victim"), "precious\n");
             ASSERT_EQ(symlink(dir.File("victim").c_str(), path.c_str()), 0);
         },
         ELOOP, "a symbolic link"},
        {"dangling link",
         [](const CTempDir& dir, const std::string& path) {
             // The target does not exist. An open that followed the link while creating would make
             // it, which the check for the victim further down would show.
             ASSERT_EQ(symlink(dir.File("victim").c_str(), path.c_str()), 0);
         },
         ELOOP, "a symbolic link"},
        // Refused before any open, as a FIFO with a reader is.
        {"FIFO without a reader",
         [](const CTempDir&, const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         EINVAL, "a FIFO"},
        {"folder",
         [](const CTempDir&, const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         EISDIR, "a folder"},
    };
    for (const SPlantedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case: the entry has the same name every time, and a victim left
        // by the first case would hide a file created through the dangling link.
        CTempDir dir;
        const std::string path = dir.File("Samples-2026-12-24.csv");
        c.plant(dir, path);
        CSamplesLog log(dir.Path());
        // Cleared first, so that the value compared below cannot be one left by planting the
        // entry.
        errno = 0;
        EXPECT_FALSE(log.Append(CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve)));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(log.LastError(), c.said + ", not a regular file: " + path);
        // The victim exists only in the first case and must keep its content. In the others it was
        // not there before and must not be there now.
        if (CTempDir::Exists(dir.File("victim")))
            EXPECT_EQ(CTempDir::ReadFile(dir.File("victim")), "precious\n");
        else
            EXPECT_FALSE(CTempDir::Exists(dir.File("victim")))
                << "nothing created through the link";
        std::vector<SSample> read;
        // An entry of the wrong kind is an error for the reader, not an empty day, so Load returns
        // false and hands out no samples.
        EXPECT_FALSE(CSamplesReader(dir.Path()).Load(kChristmasEve, kChristmasEve, read))
            << "the reader refuses them too";
        EXPECT_TRUE(read.empty());
    }
}

TEST_F(SamplesLogTest, AFifoWithAReaderIsRefusedWithoutWriting)
{
    const std::string path = TodaysFile();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open without waiting for a writer. With a reader present,
    // opening the FIFO for writing would succeed, so the refusal has to rest on the kind of the
    // entry and not on a failed open.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    CSamplesLog log(folder.Path());
    errno = 0;
    EXPECT_FALSE(log.Append(CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve)));
    EXPECT_EQ(errno, EINVAL);
    char byte = 0;
    // The result is 0 when no writer has the FIFO open and -1 when one has but wrote nothing; a
    // positive count would mean that part of a line had gone in.
    EXPECT_LE(read(reader, &byte, 1), 0) << "nothing went into the FIFO";
    close(reader);
}

TEST_F(SamplesLogTest, RemovesOnlyItsOwnFilesOlderThanTheDaysKept)
{
    const SCivilDate today{2026, 3, 2};
    for (int back = 0; back <= 40; ++back)
        CTempDir::WriteFile(folder.File(CSamplesLog::FileName(today.AddDays(-back))), "x\n");
    // Near misses of the file name: a month 13, another ending, a month of one digit, another name
    // and a suffix. Retention must match the whole name and a valid date before it removes a file.
    const std::vector<std::string> strangers = {"Samples-2026-13-01.csv", "Samples-2026-01-01.txt",
                                                "Samples-2026-1-01.csv", "History.log",
                                                "Samples-2026-01-01.csv.bak"};
    for (const std::string& name : strangers)
        CTempDir::WriteFile(folder.File(name), "x\n");
    // This link and the folder after it have proper names and old dates, so the name alone would
    // have them removed. Only regular files may go.
    ASSERT_EQ(symlink("elsewhere", folder.File("Samples-2025-01-01.csv").c_str()), 0);
    ASSERT_EQ(mkdir(folder.File("Samples-2025-01-02.csv").c_str(), 0700), 0);

    const CSamplesLog log(folder.Path());
    // Of 41 files, aged 0 to 40 days, the kept 31 include today's, so the ten aged 31 to 40 days
    // go.
    EXPECT_EQ(log.RemoveOldFiles(31, today), 10) << "today and the 30 days before stay";
    for (int back = 0; back <= 40; ++back) {
        const SCivilDate date = today.AddDays(-back);
        EXPECT_EQ(CTempDir::Exists(folder.File(CSamplesLog::FileName(date))), back <= 30)
            << CSamplesLog::FileName(date);
    }
    for (const std::string& name : strangers)
        EXPECT_TRUE(CTempDir::Exists(folder.File(name))) << name;
    struct stat info
    {
    };
    // lstat looks at the link itself. Its target does not exist, so a check that followed the link
    // would report it missing though it is still there.
    EXPECT_EQ(lstat(folder.File("Samples-2025-01-01.csv").c_str(), &info), 0) << "link kept";
    EXPECT_TRUE(CTempDir::Exists(folder.File("Samples-2025-01-02.csv"))) << "folder kept";

    // With one day kept, today's file alone stays: 31 were left from the first call and 30 go.
    EXPECT_EQ(log.RemoveOldFiles(1, today), 30);
    EXPECT_TRUE(CTempDir::Exists(folder.File(CSamplesLog::FileName(today))));
    const CSamplesLog missing(folder.File("missing/"));
    // A folder that cannot be read gives -1 and a message, which sets it apart from 0, a folder
    // with nothing to remove.
    EXPECT_EQ(missing.RemoveOldFiles(31, today), -1);
    EXPECT_EQ(missing.LastError(), "file not found: " + folder.File("missing/"));
}

// The clock at a start may be far from the dates of the files (set ahead by mistake, or behind
// after a flat battery): retention keeps the newest days that have files whatever it says.
TEST_F(SamplesLogTest, RetentionNeverTrustsTheClockWithTheNewestFiles)
{
    const SCivilDate lastDay{2026, 3, 2};
    struct Case
    {
        const char* name;
        SCivilDate today;
        int removed;
        int firstKeptBack; // the oldest file kept, in days before the last one
    };
    // A file goes only if it is too old by the clock and also outside the 31 newest days that have
    // files. 20 days ahead, the clock alone would spare just ages 0 to 10, yet 0 to 30 stay. 10
    // days behind, its limit lies 40 days back, before the oldest file at 35, so nothing goes.
    const Case cases[] = {
        {"the clock as the files", lastDay, 5, 30},
        {"the clock 60 days ahead", lastDay.AddDays(60), 5, 30},
        {"the clock a year behind", lastDay.AddDays(-365), 0, 35},
        {"the clock 10 days behind", lastDay.AddDays(-10), 0, 35},
        {"the clock 20 days ahead", lastDay.AddDays(20), 5, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        for (int back = 0; back <= 35; ++back)
            CTempDir::WriteFile(dir.File(CSamplesLog::FileName(lastDay.AddDays(-back))), "x\n");
        EXPECT_EQ(CSamplesLog(dir.Path()).RemoveOldFiles(31, c.today), c.removed);
        for (int back = 0; back <= 35; ++back)
            EXPECT_EQ(CTempDir::Exists(dir.File(CSamplesLog::FileName(lastDay.AddDays(-back)))),
                      back <= c.firstKeptBack)
                << back;
    }

    // Fewer days than are kept, with gaps between them: all of them stay under a clock ahead.
    CTempDir sparse;
    const SCivilDate days[] = {{2025, 6, 1}, {2025, 9, 15}, {2026, 1, 1}};
    for (const SCivilDate& day : days)
        CTempDir::WriteFile(sparse.File(CSamplesLog::FileName(day)), "x\n");
    // The days counted are dates that have files, not calendar days. By the clock the three files
    // are all far too old, but the newest two dates stay despite the months between them, and
    // 2025-06-01 is the one removed.
    EXPECT_EQ(CSamplesLog(sparse.Path()).RemoveOldFiles(2, {2027, 1, 1}), 1);
    EXPECT_FALSE(CTempDir::Exists(sparse.File(CSamplesLog::FileName(days[0]))));
    EXPECT_TRUE(CTempDir::Exists(sparse.File(CSamplesLog::FileName(days[1]))));
    EXPECT_TRUE(CTempDir::Exists(sparse.File(CSamplesLog::FileName(days[2]))));
}

TEST_F(SamplesLogTest, ASpanReadsTheFilesOfItsDatesOnly)
{
    CSamplesLog log(folder.Path());
    // One sample an hour from the 23rd to the 26th.
    const std::time_t start = kChristmasEve - 29 * 3600;
    // Hour 0 is 00:00 on the 23rd and hour 71 is 23:00 on the 25th, so the log fills three files
    // of 24 samples.
    for (int hour = 0; hour < 72; ++hour)
        ASSERT_TRUE(log.Append(CSamplesLog::MakeSample(CRouterInfo(), start + hour * 3600)));
    log.Close();
    std::vector<SSample> read;
    // 2026-12-24 23:00 .. 2026-12-25 01:00 local
    ASSERT_TRUE(CSamplesReader(folder.Path())
                    .Load(kChristmasEve + 18 * 3600, kChristmasEve + 20 * 3600, read));
    // 23:00, 00:00 and 01:00: both ends of the span count, and the samples of two files come out
    // as one series in order of time.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(CSampleLine::FormatTime(read[0].time, read[0].utcOffset),
              "2026-12-24T23:00:00+01:00");
    EXPECT_EQ(CSampleLine::FormatTime(read[2].time, read[2].utcOffset),
              "2026-12-25T01:00:00+01:00");
}

} // namespace
