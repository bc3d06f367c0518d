// The readings record: updates, derived speeds, connection ends and limits.
#include "core/RouterInfo.h"

#include "core/ReadingsListener.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records the listener calls with the figures the record held at that moment.
class CRecordingListener final : public IReadingsListener
{
public:
    // Keeps a reference, not a copy, so each callback reads the record as it stands during the
    // call. The watched record must outlive this listener.
    explicit CRecordingListener(const CRouterInfo& watched) : info(watched) {}
    void OnConnectionEnded() override
    {
        events.push_back("ended");
        // Copies the whole record, since the update in progress overwrites the old figures once
        // this call returns.
        endedWith.push_back(info);
    }
    void OnReadingsUpdated() override { events.push_back("updated"); }

    const CRouterInfo& info;
    std::vector<std::string> events;
    std::vector<CRouterInfo> endedWith;
};

class RouterInfoTest : public ::testing::Test
{
protected:
    // Attached before the first update, so the event list of each test starts with its first
    // reading.
    void SetUp() override { info.SetListener(&listener); }

    // Rates, address and uptime are fixed, so a test varies just the times, the counters and the
    // loads. The counters are decimal texts in bytes.
    bool Online(int stats, int connection, const std::string& rx, const std::string& tx = "300",
                const std::string& network = "12", const std::string& processor = "3")
    {
        return info.UpdateOnline(stats, connection, "640", "256", rx, tx, "10.0.0.1", network,
                                 processor, 5000);
    }

    CRouterInfo info;
    CRecordingListener listener{info};
};

TEST_F(RouterInfoTest, StartsWithEveryFieldUnknown)
{
    // Zero is a valid reading for counters, durations and loads, so unknown needs a value of its
    // own: -1, or 255 for the two loads.
    const CRouterInfo fresh;
    EXPECT_EQ(fresh.statsDuration, -1);
    EXPECT_EQ(fresh.connectionDuration, -1);
    EXPECT_EQ(fresh.downRate, -1);
    EXPECT_EQ(fresh.upRate, -1);
    EXPECT_EQ(fresh.bytesDown, -1);
    EXPECT_EQ(fresh.bytesUp, -1);
    EXPECT_EQ(fresh.uptime, -1);
    for (double speed :
         {fresh.avgDownSpeed, fresh.avgUpSpeed, fresh.curDownSpeed, fresh.curUpSpeed,
          fresh.minDownSpeed, fresh.minUpSpeed, fresh.maxDownSpeed, fresh.maxUpSpeed})
        EXPECT_EQ(speed, -1.0);
    EXPECT_EQ(fresh.networkLoad, 255);
    EXPECT_EQ(fresh.processorLoad, 255);
    EXPECT_FALSE(fresh.connected);
    EXPECT_FALSE(fresh.statsValid);
    EXPECT_EQ(fresh.statusMessage, 0);
    EXPECT_TRUE(fresh.ipAddress.empty());
    EXPECT_EQ(fresh.listener, nullptr);
}

TEST_F(RouterInfoTest, FirstReadingsGiveAveragesButNoCurrentSpeed)
{
    ASSERT_TRUE(Online(100, 100, "800"));
    EXPECT_TRUE(info.connected);
    EXPECT_TRUE(info.statsValid);
    // Averages need one reading, 800 bytes / 100 s = 8 and 300 / 100 = 3. A current speed needs
    // the difference of two readings and stays unknown here.
    EXPECT_DOUBLE_EQ(info.avgDownSpeed, 8.0);
    EXPECT_DOUBLE_EQ(info.avgUpSpeed, 3.0);
    EXPECT_EQ(info.curDownSpeed, -1.0);
    EXPECT_EQ(info.minDownSpeed, -1.0);
    EXPECT_EQ(info.downRate, 640 * 1024);
    EXPECT_EQ(info.upRate, 256 * 1024);
    EXPECT_EQ(info.bytesDown, 800);
    EXPECT_EQ(info.ipAddress, "10.0.0.1");
    EXPECT_EQ(info.networkLoad, 12);
    EXPECT_EQ(info.processorLoad, 3);
    EXPECT_EQ(info.uptime, 5000);
    EXPECT_EQ(info.FormatStatus(), "Connected");
    EXPECT_EQ(listener.events, std::vector<std::string>{"updated"});
}

TEST_F(RouterInfoTest, LaterReadingsDeriveCurrentMinimumAndMaximum)
{
    ASSERT_TRUE(Online(100, 100, "800"));
    ASSERT_TRUE(Online(110, 110, "900", "300"));
    // (900 - 800) bytes over (110 - 100) seconds gives 10, while the unchanged sent counter gives
    // 0. The first current speed becomes both minimum and maximum.
    EXPECT_DOUBLE_EQ(info.curDownSpeed, 10.0);
    EXPECT_DOUBLE_EQ(info.curUpSpeed, 0.0);
    EXPECT_DOUBLE_EQ(info.minDownSpeed, 10.0);
    EXPECT_DOUBLE_EQ(info.maxDownSpeed, 10.0);

    ASSERT_TRUE(Online(120, 120, "1200", "400"));
    // (1200 - 900) / 10 = 30 raises the maximum and leaves the minimum at 10.
    EXPECT_DOUBLE_EQ(info.curDownSpeed, 30.0);
    EXPECT_DOUBLE_EQ(info.minDownSpeed, 10.0);
    EXPECT_DOUBLE_EQ(info.maxDownSpeed, 30.0);
    EXPECT_DOUBLE_EQ(info.maxUpSpeed, 10.0);

    // A counter that went backwards gives 0, not a negative speed.
    ASSERT_TRUE(Online(130, 130, "1000", "400"));
    EXPECT_DOUBLE_EQ(info.curDownSpeed, 0.0);
    EXPECT_DOUBLE_EQ(info.minDownSpeed, 0.0);
}

TEST_F(RouterInfoTest, SameConnectionSecondsKeepTheCurrentSpeeds)
{
    ASSERT_TRUE(Online(100, 100, "800"));
    ASSERT_TRUE(Online(110, 110, "900"));
    // The connection time stays at 110, so there is no interval to divide by and the current speed
    // of 10 is kept. The average still follows the new reading, 2000 / 200 = 10, and the counter
    // is stored.
    ASSERT_TRUE(Online(200, 110, "2000"));
    EXPECT_DOUBLE_EQ(info.curDownSpeed, 10.0);
    EXPECT_DOUBLE_EQ(info.avgDownSpeed, 10.0);
    EXPECT_EQ(info.bytesDown, 2000);
}

TEST_F(RouterInfoTest, ZeroStatsSecondsDeriveNothing)
{
    // With zero seconds of statistics there is nothing to divide by. The reading is accepted and
    // stored, but its speeds stay unknown, and the next reading derives none either although the
    // connection time has moved on by 10.
    ASSERT_TRUE(Online(0, 0, "800"));
    EXPECT_TRUE(info.connected);
    EXPECT_FALSE(info.statsValid);
    EXPECT_EQ(info.avgDownSpeed, -1.0);
    ASSERT_TRUE(Online(0, 10, "900"));
    EXPECT_EQ(info.curDownSpeed, -1.0);
    EXPECT_EQ(info.connectionDuration, 10);
}

TEST_F(RouterInfoTest, FallingConnectionTimeEndsTheConnectionFirst)
{
    ASSERT_TRUE(Online(100, 100, "800"));
    ASSERT_TRUE(Online(110, 110, "900"));
    // A connection time falling from 110 to 5 means a new connection. The listener hears of the
    // end before the record changes, and then current, minimum and maximum are cleared, as a
    // difference across two connections would mean nothing. The average comes from the new figures
    // alone: 50 / 5 = 10.
    ASSERT_TRUE(Online(5, 5, "50"));
    ASSERT_EQ(listener.events,
              (std::vector<std::string>{"updated", "updated", "ended", "updated"}));
    const CRouterInfo& ended = listener.endedWith.front();
    EXPECT_EQ(ended.connectionDuration, 110) << "the listener sees the old figures";
    EXPECT_EQ(ended.bytesDown, 900);
    EXPECT_DOUBLE_EQ(ended.maxDownSpeed, 10.0);
    EXPECT_EQ(info.curDownSpeed, -1.0);
    EXPECT_EQ(info.minDownSpeed, -1.0);
    EXPECT_EQ(info.maxUpSpeed, -1.0);
    EXPECT_DOUBLE_EQ(info.avgDownSpeed, 10.0);
    EXPECT_TRUE(info.connected);

    // The time falls again, from 5 to 1, now with zero statistics seconds: the average of 10 is
    // dropped, not carried over.
    ASSERT_TRUE(Online(0, 1, "0"));
    EXPECT_FALSE(info.statsValid);
    EXPECT_EQ(info.avgDownSpeed, -1.0);
}

TEST_F(RouterInfoTest, OfflineForgetsTheConnectionOnce)
{
    ASSERT_TRUE(Online(100, 100, "800"));
    ASSERT_TRUE(info.UpdateOffline("7", "9", 6000));
    // The record is already offline, so this call reports an update but no second end. The empty
    // load texts replace the earlier 7 and 9 with unknown, and the uptime still advances.
    ASSERT_TRUE(info.UpdateOffline("", "", 6010));
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"updated", "ended", "updated", "updated"}));
    EXPECT_FALSE(info.connected);
    EXPECT_FALSE(info.statsValid);
    EXPECT_EQ(info.statsDuration, -1);
    EXPECT_EQ(info.connectionDuration, -1);
    EXPECT_EQ(info.downRate, -1);
    EXPECT_EQ(info.bytesUp, -1);
    EXPECT_EQ(info.avgUpSpeed, -1.0);
    EXPECT_TRUE(info.ipAddress.empty());
    EXPECT_EQ(info.networkLoad, 255);
    EXPECT_EQ(info.uptime, 6010);
    EXPECT_EQ(info.FormatStatus(), "Disconnected");
}

TEST_F(RouterInfoTest, RefusedTextsLeaveTheRecordAsItWas)
{
    ASSERT_TRUE(Online(100, 100, "800"));
    const CRouterInfo before = info;
    // Each text is refused as a whole: empty, trailing letter, sign, leading space, and a number
    // too large for 64 signed bits.
    const std::vector<std::string> badCounters = {"", "12a", "-5", " 1", "99999999999999999999"};
    for (const std::string& bad : badCounters)
        EXPECT_FALSE(Online(110, 110, bad));
    EXPECT_FALSE(Online(110, 110, "900", "300", "1x", "3"));
    // 2097152 * 1024 is 2 to the 31st, one more than a 32-bit signed integer holds.
    EXPECT_FALSE(info.UpdateOnline(110, 110, "2097152", "256", "1", "1", "", "", "", 1))
        << "a kbps figure that overflows the bit rate";
    EXPECT_FALSE(info.UpdateOnline(110, 110, "640", "2x", "1", "1", "", "", "", 1));
    EXPECT_FALSE(info.UpdateOffline("255", "3", 1)) << "255 stands for unknown";
    EXPECT_EQ(info.bytesDown, before.bytesDown);
    EXPECT_EQ(info.connectionDuration, before.connectionDuration);
    EXPECT_EQ(info.uptime, before.uptime);
    EXPECT_TRUE(info.connected);
    // Just the first, accepted reading was announced; a refused one returns false without calling
    // the listener.
    EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(RouterInfoTest, UtilisationIsParsedOnlyWhenBothTextsAreThere)
{
    ASSERT_TRUE(Online(100, 100, "800", "300", "", ""));
    EXPECT_EQ(info.networkLoad, 255);
    // The network text is empty, so the processor text is not looked at, and a text that would
    // otherwise have the reading refused passes as unknown.
    ASSERT_TRUE(Online(110, 110, "900", "300", "", "not a number"));
    EXPECT_EQ(info.processorLoad, 255);
    ASSERT_TRUE(Online(120, 120, "900", "300", "300", "1"));
    EXPECT_EQ(info.networkLoad, 300 % 256) << "8-bit arithmetic";
}

TEST_F(RouterInfoTest, ResetActivityClearsOnlyMinimumAndMaximum)
{
    ASSERT_TRUE(Online(100, 100, "800"));
    ASSERT_TRUE(Online(110, 110, "900"));
    info.ResetActivity();
    EXPECT_EQ(info.minDownSpeed, -1.0);
    EXPECT_EQ(info.maxUpSpeed, -1.0);
    EXPECT_DOUBLE_EQ(info.curDownSpeed, 10.0);
    // The counters of the last reading survive the reset, so the next one still yields a speed,
    // (1100 - 900) / 10 = 20, and starts both extremes afresh.
    ASSERT_TRUE(Online(120, 120, "1100"));
    EXPECT_DOUBLE_EQ(info.minDownSpeed, 20.0);
    EXPECT_DOUBLE_EQ(info.maxDownSpeed, 20.0);
}

TEST_F(RouterInfoTest, Limits)
{
    EXPECT_FALSE(info.HoursExceeded(1)) << "unknown duration is never exceeded";
    EXPECT_FALSE(info.MegabytesExceeded(100));
    // The limit itself is allowed: 3600 seconds are not over one hour, 3601 are. The megabyte
    // limit below works in the same way, to the byte.
    info.connectionDuration = 3601;
    EXPECT_TRUE(info.HoursExceeded(1));
    info.connectionDuration = 3600;
    EXPECT_FALSE(info.HoursExceeded(1));
    info.bytesDown = 0;
    info.bytesUp = 100LL * 1048576 + 1;
    EXPECT_TRUE(info.MegabytesExceeded(100)) << "each direction on its own";
    info.bytesUp = 100LL * 1048576;
    EXPECT_FALSE(info.MegabytesExceeded(100));
    // 10000 * 1048576 does not fit in 32 bits, so the product has to be computed in 64, here
    // through the LL suffix.
    info.bytesDown = 10000LL * 1048576 + 1;
    EXPECT_TRUE(info.MegabytesExceeded(10000));
}

TEST_F(RouterInfoTest, CopyTakesEveryFieldAndStartTimeIsNowMinusTheDuration)
{
    ASSERT_TRUE(Online(100, 100, "800"));
    info.SetStatusMessage(156);
    const CRouterInfo copy(info);
    EXPECT_EQ(copy.GetStatusMessage(), 156);
    // The pointer is copied as well, so a copy that is updated would call the same listener.
    EXPECT_EQ(copy.listener, &listener);
    EXPECT_EQ(copy.ipAddress, info.ipAddress);
    EXPECT_EQ(copy.bytesUp, info.bytesUp);
    std::time_t start = 0, now = 0;
    copy.GetStartTime(start, now);
    EXPECT_EQ(now - start, 100);
    // One second of tolerance, because the clock may tick between the two readings of it.
    EXPECT_LE(std::abs(now - std::time(nullptr)), 1);
}

TEST(RouterInfoParseTest, TextConversions)
{
    EXPECT_EQ(CRouterInfo::ParseRate("2147483647"), 2147483647);
    EXPECT_EQ(CRouterInfo::ParseRate("2147483648"), -1);
    EXPECT_EQ(CRouterInfo::ParseCounter("9223372036854775807"), 9223372036854775807LL);
    EXPECT_EQ(CRouterInfo::ParseCounter("9223372036854775808"), -1);
    // Leading zeros are decimal, not a sign of octal: the result is 12, not 10.
    EXPECT_EQ(CRouterInfo::ParseCounter("00012"), 12);
    EXPECT_EQ(CRouterInfo::ParsePercent("7"), 7);
    // Percentages wrap at 8 bits, so 256 becomes 0 instead of being refused, while a text with
    // other characters gives 255.
    EXPECT_EQ(CRouterInfo::ParsePercent("256"), 0);
    EXPECT_EQ(CRouterInfo::ParsePercent("7%"), 255);
    EXPECT_EQ(CRouterInfo::ParsePercent(""), 255);
}

} // namespace

// Addresses come from the router's own bytes: they reach the window, the clipboard and the
// history file only as short printable UTF-8 text.
TEST(RouterInfoRouterTextTest, AddressesLoseControlBytesAndStayShort)
{
    struct Case
    {
        std::string received;
        std::string kept;
    };
    // Every byte that is a control or belongs to no valid UTF-8 character becomes one '?', so the
    // length in bytes is kept up to the limit of 255. The explicit length 7 carries the zero byte
    // into the string. Some literals are split because a hex escape would otherwise swallow a
    // following 'b' or '2'. In the 254-digit case the limit falls between the two bytes of the
    // last character, and the lone lead byte turns into '?'.
    const Case cases[] = {
        {"10.0.0.1", "10.0.0.1"},
        {std::string("10.0\0.1", 7), "10.0?.1"},
        {"\x1b[2J10.0.0.1\r\n", "?[2J10.0.0.1??"},
        {"a\x7f"
         "b\xc3\xa9",
         "a?b\xc3\xa9"}, // UTF-8 beyond ASCII is kept
        {"\xe6\x9d\xb1\xf0\x9f\x93\xb6", "\xe6\x9d\xb1\xf0\x9f\x93\xb6"},
        {"\xc2\x9b"
         "2J\xc2\x85x",
         "??2J??x"}, // C1 controls (CSI, NEL) as UTF-8
        {"\x9b"
         "2J\xff\xfe",
         "?2J??"},                                   // bytes that start no character
        {"\xc3(\xe2\x82", "?(??"},                   // a lead without its continuation
        {"\xc0\xaf\xe0\x80\xaf", "?????"},           // overlong forms of '/'
        {"\xed\xa0\x80\xf4\x90\x80\x80", "???????"}, // a surrogate; beyond U+10FFFF
        {std::string(254, '1') + "\xc3\xa9", std::string(254, '1') + "?"}, // cut mid-character
        {std::string(900'000, '1'), std::string(255, '1')},
    };
    for (const Case& c : cases) {
        CRouterInfo info;
        // An odd address does not get the reading refused, unlike a bad counter; the text is just
        // cleaned before it is stored.
        ASSERT_TRUE(info.UpdateOnline(10, 10, "640", "256", "1", "2", c.received, "", "", 5000));
        EXPECT_EQ(info.ipAddress, c.kept);
    }
}

TEST(RouterInfoCounterTest, CurrentSpeedIsExactForCountersAboveTwoToTheFiftyThird)
{
    CRouterInfo info;
    // Subtraction has to happen in integers. As doubles, base rounds to 2^53 and base + 2 to 2^53
    // + 4, so the speed down would come out as 4 / 2 = 2 instead of 2 / 2 = 1.
    const std::int64_t base = (std::int64_t{1} << 53) + 1; // odd: not a double
    ASSERT_TRUE(info.UpdateOnline(10, 10, "640", "256", std::to_string(base), std::to_string(base),
                                  "", "", "", 5000));
    ASSERT_TRUE(info.UpdateOnline(12, 12, "640", "256", std::to_string(base + 2),
                                  std::to_string(base + 4), "", "", "", 5002));
    EXPECT_EQ(info.curDownSpeed, 1.0);
    EXPECT_EQ(info.curUpSpeed, 2.0);
}
