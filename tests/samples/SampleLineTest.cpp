// One line of a samples file, formatted and read back.
#include "samples/SampleLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Thirteen fields without a line end, in the order of the file's columns. Neighbouring figures
// differ, except for the two flags, so a pair of swapped columns would show.
constexpr const char* kGood =
    "2026-12-24T05:00:10+01:00,1,1,8323072,851968,52439040,10486784,1024.0,102.4,7,13,3610,86410";

TEST(SampleLineTest, ALineReadsBackAsTheSampleItCameFrom)
{
    SSample sample;
    ASSERT_TRUE(CSampleLine::Parse(kGood, sample));
    // 05:00:10 at +01:00 is 04:00:10 UTC: 20811 days * 86400 + 14410 s = 1798084810. The time is
    // kept in UTC and the offset beside it, which lets the same local text be written again.
    EXPECT_EQ(sample.time, 1798084810);
    EXPECT_EQ(sample.utcOffset, 3600);
    EXPECT_TRUE(sample.lineUp);
    EXPECT_TRUE(sample.pppUp);
    EXPECT_EQ(sample.downRate, 8323072);
    EXPECT_EQ(sample.upRate, 851968);
    EXPECT_EQ(sample.bytesReceived, 52439040);
    EXPECT_EQ(sample.bytesSent, 10486784);
    EXPECT_DOUBLE_EQ(sample.downSpeed, 1024.0);
    EXPECT_DOUBLE_EQ(sample.upSpeed, 102.4);
    EXPECT_EQ(sample.networkLoad, 7);
    EXPECT_EQ(sample.processorLoad, 13);
    EXPECT_EQ(sample.connectionSeconds, 3610);
    EXPECT_EQ(sample.uptimeSeconds, 86410);
    // The text must come back byte for byte, so a whole speed keeps its one decimal place: 1024.0,
    // not 1024.
    EXPECT_EQ(CSampleLine::Format(sample), kGood);

    // With nothing but the moment set, the other figures go through the text as unknown and must
    // equal a fresh sample's defaults. The line is formatted before Parse writes into the same
    // object.
    SSample unknown;
    unknown.time = 1798084810;
    unknown.utcOffset = 3600;
    ASSERT_TRUE(CSampleLine::Parse(CSampleLine::Format(unknown), unknown));
    EXPECT_EQ(unknown, (SSample{.time = 1798084810, .utcOffset = 3600}));
}

TEST(SampleLineTest, ZerosAreFiguresNotUnknowns)
{
    // A line that is up and idle: a graph draws it at zero, not as a gap.
    constexpr const char* kIdle = "2026-12-24T05:00:10+01:00,1,1,0,0,0,0,0.0,0.0,0,0,0,0";
    SSample sample;
    ASSERT_TRUE(CSampleLine::Parse(kIdle, sample));
    // Each figure is set by hand because a member left out would hold its default, which means
    // unknown and not zero.
    const SSample zeros{.time = 1798084810,
                        .utcOffset = 3600,
                        .lineUp = true,
                        .pppUp = true,
                        .downRate = 0,
                        .upRate = 0,
                        .bytesReceived = 0,
                        .bytesSent = 0,
                        .downSpeed = 0.0,
                        .upSpeed = 0.0,
                        .networkLoad = 0,
                        .processorLoad = 0,
                        .connectionSeconds = 0,
                        .uptimeSeconds = 0};
    EXPECT_EQ(sample, zeros);
    EXPECT_EQ(CSampleLine::Format(zeros), kIdle);
}

TEST(SampleLineTest, QuotedFieldsAreRead)
{
    // Quotes around a field do not change its value, and a quoted empty field counts as unknown
    // just as a bare empty one does: the uptime becomes -1.
    SSample sample;
    ASSERT_TRUE(CSampleLine::Parse("\"2026-12-24T05:00:10+01:00\",\"1\",1,8323072,851968,52439040,"
                                   "10486784,\"1024.0\",102.4,7,13,3610,\"\"",
                                   sample));
    EXPECT_DOUBLE_EQ(sample.downSpeed, 1024.0);
    EXPECT_EQ(sample.uptimeSeconds, -1);
    // Quotes are added where the text holds a comma, a quote or a line break; plain text stays as
    // it is. A quote inside is doubled, so that its end can be told from the field's end.
    EXPECT_EQ(CSampleLine::Quote("plain"), "plain");
    EXPECT_EQ(CSampleLine::Quote("a,b"), "\"a,b\"");
    EXPECT_EQ(CSampleLine::Quote("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CSampleLine::Quote("two\r\nlines"), "\"two\r\nlines\"");
}

TEST(SampleLineTest, WhatIsNotASampleIsRefused)
{
    const std::string good = kGood;
    // Most lines are a good one with a single defect, so that the named defect is what refuses
    // them. Cutting kGood to 40 bytes leaves five fields, the last reading 85. The decimal comma
    // is quoted to keep it from splitting the field: the count stays 13 and the number itself must
    // be refused.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"the header", std::string(CSampleLine::kHeader)},
        {"empty", ""},
        {"a field missing", good.substr(0, good.rfind(','))},
        {"a field too many", good + ",1"},
        {"cut inside a field", good.substr(0, 40)},
        {"negative counter", "2026-12-24T05:00:10+01:00,1,1,-5,851968,1,1,1.0,1.0,7,13,1,1"},
        {"flag other than 0/1", "2026-12-24T05:00:10+01:00,2,1,5,851968,1,1,1.0,1.0,7,13,1,1"},
        {"percent over 254", "2026-12-24T05:00:10+01:00,1,1,5,851968,1,1,1.0,1.0,255,13,1,1"},
        {"decimal comma", "2026-12-24T05:00:10+01:00,1,1,5,851968,1,1,\"1,0\",1.0,7,13,1,1"},
        {"blank in a number", "2026-12-24T05:00:10+01:00,1,1,5 ,851968,1,1,1.0,1.0,7,13,1,1"},
        {"time without offset", "2026-12-24T05:00:10,1,1,5,851968,1,1,1.0,1.0,7,13,1,1"},
        {"no such date", "2026-02-30T05:00:10+01:00,1,1,5,851968,1,1,1.0,1.0,7,13,1,1"},
        {"no 31st of September", "2026-09-31T05:00:10+01:00,1,1,5,851968,1,1,1.0,1.0,7,13,1,1"},
        {"hour 24", "2026-12-24T24:30:00+01:00,1,1,5,851968,1,1,1.0,1.0,7,13,1,1"},
        {"minute 60", "2026-12-24T05:60:00+01:00,1,1,5,851968,1,1,1.0,1.0,7,13,1,1"},
        {"quote not closed", "\"2026-12-24T05:00:10+01:00,1,1,5,851968,1,1,1.0,1.0,7,13,1,1"},
        {"text after a quote", "\"2026-12-24T05:00:10+01:00\"x,1,1,5,851968,1,1,1.0,1.0,7,13,1,1"},
        {"counter too large", "2026-12-24T05:00:10+01:00,1,1,5,851968,99999999999999999999,1,1.0,"
                              "1.0,7,13,1,1"},
    };
    for (const auto& [name, line] : cases) {
        SSample sample;
        // A mark no line here would give: if Parse stored the time before finding a later field
        // bad, the 42 would be gone.
        sample.time = 42;
        EXPECT_FALSE(CSampleLine::Parse(line, sample)) << name;
        EXPECT_EQ(sample.time, 42) << name << ": the sample is left as it was";
    }
}

TEST(SampleLineTest, TimesCarryTheOffsetOfTheirMoment)
{
    struct SCase
    {
        std::int64_t time;
        // Seconds to add to UTC for the local time; negative west of Greenwich.
        std::int32_t offset;
        const char* text;
    };
    // Offsets with minutes test the sign: -12600 s is 3 h 30 min behind, written -03:30 with one
    // sign for both parts, and 04:00 UTC becomes 00:30. 20700 s is 5 h 45 min, giving 09:45. A
    // negative offset at time 0 also moves the date back into 1969.
    const std::vector<SCase> cases = {
        {0, 0, "1970-01-01T00:00:00+00:00"},
        {0, -18000, "1969-12-31T19:00:00-05:00"},    // New York at the start of 1970
        {3600, -36000, "1969-12-31T15:00:00-10:00"}, // Hawaii
        {1798084800, 3600, "2026-12-24T05:00:00+01:00"},
        {1782900000, 7200, "2026-07-01T12:00:00+02:00"},
        {1798084800, -12600, "2026-12-24T00:30:00-03:30"}, // Newfoundland
        {1798084800, 20700, "2026-12-24T09:45:00+05:45"},  // Nepal
        {951782400, 0, "2000-02-29T00:00:00+00:00"},
        {-62135596800, 0, "0001-01-01T00:00:00+00:00"}, // the year padded to four digits
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CSampleLine::FormatTime(c.time, c.offset), c.text);
        std::int64_t time = 0;
        std::int32_t offset = 0;
        // The way back takes both the moment and the offset from the text alone, without asking
        // the zone of the machine.
        ASSERT_TRUE(CSampleLine::ParseTime(c.text, time, offset)) << c.text;
        EXPECT_EQ(time, c.time) << c.text;
        EXPECT_EQ(offset, c.offset) << c.text;
    }
}

} // namespace
