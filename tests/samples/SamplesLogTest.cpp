// The samples file on disk: its exact bytes, a cut last line, entries planted at its name and
// the removal of old files.
#include "samples/SamplesLog.h"

#include "core/RouterInfo.h"
#include "samples/SampleLine.h"
#include "samples/SamplesReader.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/LocalZone.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::time_t kChristmasEve = 1798084800; // 2026-12-24 05:00:00 +01:00
constexpr std::time_t kMidsummer = 1782900000;    // 2026-07-01 12:00:00 +02:00
constexpr const char* kHeaderLine =
    "time (ISO 8601),line up (0/1),PPP up (0/1),downstream rate (bit/s),upstream rate (bit/s),"
    "received (bytes),sent (bytes),downstream speed (bytes/s),upstream speed (bytes/s),"
    "network load (%),processor load (%),connection duration (s),router uptime (s)\r\n";

struct SReadingCase
{
    const char* name;
    std::function<void(CRouterInfo&)> update;
    std::time_t when;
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
    CRouterInfo info;
    std::string expected = kHeaderLine;
    for (const SReadingCase& c : ReadingCases()) {
        c.update(info);
        EXPECT_TRUE(log.Append(CSamplesLog::MakeSample(info, c.when))) << c.name;
        expected += c.line;
    }
    return expected;
}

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
    if (!SelectDecimalCommaLocale(localeFolder, LC_ALL))
        GTEST_SKIP() << "no locale with a decimal comma can be made on this machine";
    CSamplesLog log(folder.Path());
    const std::string expected = AppendReadingCases(log);
    log.Close();
    const std::string written = CTempDir::ReadFile(TodaysFile());
    std::vector<SSample> read;
    const bool readBack =
        CSamplesReader(folder.Path()).Load(kChristmasEve, kChristmasEve + 60, read);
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
    SSample afterMidnight = CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve + 68400);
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
        CSamplesLog first(folder.Path());
        expected = AppendReadingCases(first);
    }
    CSamplesLog second(folder.Path());
    EXPECT_TRUE(second.Append(CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve + 40)));
    second.Close();
    EXPECT_EQ(CTempDir::ReadFile(TodaysFile()),
              expected + "2026-12-24T05:00:40+01:00,0,0,,,,,,,,,,\r\n");
}

TEST_F(SamplesLogTest, ACutLastLineIsIgnoredAndEndedBeforeTheNextLine)
{
    {
        CSamplesLog log(folder.Path());
        AppendReadingCases(log);
    }
    // A crash in the middle of the fifth line.
    const std::string whole = CTempDir::ReadFile(TodaysFile());
    CTempDir::WriteFile(TodaysFile(), whole + "2026-12-24T05:00:40+01:00,1,1,83230");

    std::vector<SSample> read;
    ASSERT_TRUE(CSamplesReader(folder.Path()).Load(kChristmasEve, kChristmasEve + 60, read));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read.back().time, kChristmasEve + 30);

    // The next run's first line is not glued to the cut one.
    CSamplesLog log(folder.Path());
    EXPECT_TRUE(log.Append(CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve + 50)));
    log.Close();
    read.clear();
    ASSERT_TRUE(CSamplesReader(folder.Path()).Load(kChristmasEve, kChristmasEve + 60, read));
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read.back().time, kChristmasEve + 50);
    EXPECT_EQ(CTempDir::ReadFile(TodaysFile()), whole +
                                                    "2026-12-24T05:00:40+01:00,1,1,83230\r\n"
                                                    "2026-12-24T05:00:50+01:00,0,0,,,,,,,,,,\r\n");
}

TEST_F(SamplesLogTest, ReadingSkipsWhatIsNotASample)
{
    const std::string good = "2026-12-24T05:00:00+01:00,1,1,8323072,851968,1,2,3.5,4.0,5,6,7,8";
    CTempDir::WriteFile(TodaysFile(), std::string(kHeaderLine) + good + "\r\n" + "garbage\r\n" +
                                          std::string(10000, 'x') + "\n" + kHeaderLine + good +
                                          "\n" + "\r\n");
    std::vector<SSample> read;
    ASSERT_TRUE(CSamplesReader(folder.Path()).Load(kChristmasEve, kChristmasEve, read));
    ASSERT_EQ(read.size(), 2u) << "a second header, a damaged and an overlong line are skipped";
    EXPECT_EQ(read[0], read[1]);
    EXPECT_EQ(read[0].bytesSent, 2);
}

struct SPlantedCase
{
    const char* name;
    std::function<void(const CTempDir&, const std::string& path)> plant;
    int error;
};

TEST_F(SamplesLogTest, AnythingButAPlainFileAtTheNameIsRefused)
{
    const std::vector<SPlantedCase> cases = {
        {"link to a file",
         [](const CTempDir& dir, const std::string& path) {
             CTempDir::WriteFile(dir.File("victim"), "precious\n");
             ASSERT_EQ(symlink(dir.File("victim").c_str(), path.c_str()), 0);
         },
         ELOOP},
        {"dangling link",
         [](const CTempDir& dir, const std::string& path) {
             ASSERT_EQ(symlink(dir.File("victim").c_str(), path.c_str()), 0);
         },
         ELOOP},
        {"FIFO without a reader",
         [](const CTempDir&, const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         ENXIO},
        {"folder",
         [](const CTempDir&, const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         EISDIR},
    };
    for (const SPlantedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("Samples-2026-12-24.csv");
        c.plant(dir, path);
        CSamplesLog log(dir.Path());
        errno = 0;
        EXPECT_FALSE(log.Append(CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve)));
        EXPECT_EQ(errno, c.error);
        if (CTempDir::Exists(dir.File("victim")))
            EXPECT_EQ(CTempDir::ReadFile(dir.File("victim")), "precious\n");
        else
            EXPECT_FALSE(CTempDir::Exists(dir.File("victim")))
                << "nothing created through the link";
        std::vector<SSample> read;
        EXPECT_FALSE(CSamplesReader(dir.Path()).Load(kChristmasEve, kChristmasEve, read))
            << "the reader refuses them too";
        EXPECT_TRUE(read.empty());
    }
}

TEST_F(SamplesLogTest, AFifoWithAReaderIsRefusedWithoutWriting)
{
    const std::string path = TodaysFile();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    CSamplesLog log(folder.Path());
    errno = 0;
    EXPECT_FALSE(log.Append(CSamplesLog::MakeSample(CRouterInfo(), kChristmasEve)));
    EXPECT_EQ(errno, EINVAL);
    char byte = 0;
    EXPECT_LE(read(reader, &byte, 1), 0) << "nothing went into the FIFO";
    close(reader);
}

TEST_F(SamplesLogTest, RemovesOnlyItsOwnFilesOlderThanTheDaysKept)
{
    const SCivilDate today{2026, 3, 2};
    for (int back = 0; back <= 40; ++back)
        CTempDir::WriteFile(folder.File(CSamplesLog::FileName(today.AddDays(-back))), "x\n");
    const std::vector<std::string> strangers = {"Samples-2026-13-01.csv", "Samples-2026-01-01.txt",
                                                "Samples-2026-1-01.csv", "History.log",
                                                "Samples-2026-01-01.csv.bak"};
    for (const std::string& name : strangers)
        CTempDir::WriteFile(folder.File(name), "x\n");
    ASSERT_EQ(symlink("elsewhere", folder.File("Samples-2025-01-01.csv").c_str()), 0);
    ASSERT_EQ(mkdir(folder.File("Samples-2025-01-02.csv").c_str(), 0700), 0);

    const CSamplesLog log(folder.Path());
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
    EXPECT_EQ(lstat(folder.File("Samples-2025-01-01.csv").c_str(), &info), 0) << "link kept";
    EXPECT_TRUE(CTempDir::Exists(folder.File("Samples-2025-01-02.csv"))) << "folder kept";

    EXPECT_EQ(log.RemoveOldFiles(1, today), 30);
    EXPECT_TRUE(CTempDir::Exists(folder.File(CSamplesLog::FileName(today))));
    EXPECT_EQ(CSamplesLog(folder.File("missing/")).RemoveOldFiles(31, today), -1);
}

TEST_F(SamplesLogTest, ASpanReadsTheFilesOfItsDatesOnly)
{
    CSamplesLog log(folder.Path());
    // One sample an hour from the 23rd to the 26th.
    const std::time_t start = kChristmasEve - 29 * 3600;
    for (int hour = 0; hour < 72; ++hour)
        ASSERT_TRUE(log.Append(CSamplesLog::MakeSample(CRouterInfo(), start + hour * 3600)));
    log.Close();
    std::vector<SSample> read;
    // 2026-12-24 23:00 .. 2026-12-25 01:00 local
    ASSERT_TRUE(CSamplesReader(folder.Path())
                    .Load(kChristmasEve + 18 * 3600, kChristmasEve + 20 * 3600, read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(CSampleLine::FormatTime(read[0].time, read[0].utcOffset),
              "2026-12-24T23:00:00+01:00");
    EXPECT_EQ(CSampleLine::FormatTime(read[2].time, read[2].utcOffset),
              "2026-12-25T01:00:00+01:00");
}

} // namespace
