/*
 * Feeds made-up router readings and session failures to CConnectionNotices and checks the kinds
 * and texts of the notices it answers. Online and Offline build the readings, the test passes in
 * the time of each one, and ExpectNotices compares a returned list in order. The object judges a
 * call by what earlier calls left in it, so the calls of a test form one timeline whose order and
 * times matter. Readings, OnSessionFailed and OnStopped share that state: a failure told before
 * changes what the next readings tell, and a stop clears it.
 */
#include "watch/ConnectionNotices.h"

#include "core/RouterThread.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

using std::chrono::seconds;

namespace {

// Bytes in one MB as the notices count it: the default 3 * kMegabyte / 2 received and kMegabyte /
// 4 sent print as 1.50 MB and 0.25 MB.
constexpr std::int64_t kMegabyte = 1048576;

// Readings of a router whose PPP connection has been up `connectionSeconds`.
CRouterInfo Online(int connectionSeconds, std::int64_t rx = 3 * kMegabyte / 2,
                   std::int64_t tx = kMegabyte / 4, const char* downRate = "512",
                   const char* upRate = "128")
{
    CRouterInfo info;
    // The byte counters go in as text. EXPECT, not ASSERT: a fatal assertion cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(info.UpdateOnline(connectionSeconds, connectionSeconds, downRate, upRate,
                                  std::to_string(rx), std::to_string(tx), "10.0.0.2", "", "",
                                  86400));
    return info;
}

// Readings without a PPP connection. They carry no line rates, which is not the same as rates of
// "0": see the DSL line test.
CRouterInfo Offline()
{
    CRouterInfo info;
    EXPECT_TRUE(info.UpdateOffline("", "", 86400));
    return info;
}

struct SExpected
{
    ENoticeKind kind;
    const char* summary;
    const char* body;
};

// The order of the notices counts, not just their set. A wrong size returns from this helper
// before the loop can index past the shorter list, but the calling test goes on.
void ExpectNotices(const std::vector<SNotice>& notices, std::vector<SExpected> expected)
{
    ASSERT_EQ(notices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(notices[i].kind, expected[i].kind) << i;
        EXPECT_EQ(notices[i].summary, expected[i].summary) << i;
        EXPECT_EQ(notices[i].body, expected[i].body) << i;
    }
}

// Belongs to Online(3725) with its default counters: 3725 s = 3600 + 2 * 60 + 5. A test that uses
// it must have such a reading as the last one before the drop.
const SExpected kDownAfterAnHour{ENoticeKind::LinkDown, "Internet connection down",
                                 "It was up for 01 hr(s), 02 min(s), 05 sec(s) and carried "
                                 "1.50 MB down, 0.25 MB up."};

} // namespace

TEST(ConnectionNoticesTest, TheFirstReadingsOfTheRunTellNothing)
{
    for (const CRouterInfo& first : {Online(3725), Offline()}) {
        // A new object per case, so that Offline is a first reading too and not a drop after
        // Online.
        CConnectionNotices notices;
        EXPECT_TRUE(notices.OnReadings(first, seconds(100)).empty());
    }
}

TEST(ConnectionNoticesTest, TheLinkGoingDownTellsHowLongItWasUpAndWhatItCarried)
{
    CConnectionNotices notices;
    notices.OnReadings(Online(3715), seconds(90));
    EXPECT_TRUE(notices.OnReadings(Online(3725), seconds(100)).empty());
    // The text comes from the last reading with the link up, 3725 s at 100, not from the one at 90
    // or from the time the drop was noticed.
    ExpectNotices(notices.OnReadings(Offline(), seconds(110)), {kDownAfterAnHour});
    EXPECT_TRUE(notices.OnReadings(Offline(), seconds(120)).empty()) << "told once";
}

TEST(ConnectionNoticesTest, TheLinkComingBackTellsHowLongItWasDown)
{
    CConnectionNotices notices;
    notices.OnReadings(Online(3725), seconds(100));
    notices.OnReadings(Offline(), seconds(110));
    notices.OnReadings(Offline(), seconds(160));
    // Up for 30 s at 200: it came back at 170, 60 s after it was first seen down.
    ExpectNotices(notices.OnReadings(Online(30), seconds(200)),
                  {{ENoticeKind::LinkBack, "Internet connection back",
                    "It was down for 01 min(s), 00 sec(s)."}});
}

TEST(ConnectionNoticesTest, ALinkDownAtStartComingUpTellsFromTheFirstReadings)
{
    CConnectionNotices notices;
    notices.OnReadings(Offline(), seconds(0));
    // Up for 5 s at 3605 means back at 3600, an hour after the reading at 0. The downtime before
    // that first reading is unknown and not counted.
    ExpectNotices(notices.OnReadings(Online(5), seconds(3605)),
                  {{ENoticeKind::LinkBack, "Internet connection back",
                    "It was down for 01 hr(s), 00 min(s), 00 sec(s)."}});
}

// No reading shows the link down here. The connection time falling from 3725 to 5 gives the drop
// away, and one call answers both notices, the drop first.
TEST(ConnectionNoticesTest, AConnectionRenewedBetweenTwoReadingsIsDownAndBack)
{
    CConnectionNotices notices;
    notices.OnReadings(Online(3725), seconds(1000));
    ExpectNotices(
        notices.OnReadings(Online(5, 1000, 1000), seconds(1010)),
        {kDownAfterAnHour,
         {ENoticeKind::LinkBack, "Internet connection back", "It was down for 05 sec(s)."}});
}

TEST(ConnectionNoticesTest, AReconnectThatFindsTheSameConnectionTellsOnlyThatMonitoringResumed)
{
    // A new session brings a fresh record; the connection's time has gone on growing.
    CConnectionNotices notices;
    // The time grows by 120 s between 100 and 220, just as the clock does, so the link itself has
    // nothing to tell after the failure.
    notices.OnReadings(Online(3725), seconds(100));
    EXPECT_TRUE(notices.OnSessionFailed(CRouterThread::ExitConnectionLost).has_value());
    ExpectNotices(notices.OnReadings(Online(3845), seconds(220)),
                  {{ENoticeKind::Resumed, "Monitoring resumed", "The router answers again."}});
    EXPECT_TRUE(notices.OnReadings(Online(3855), seconds(230)).empty()) << "once";
    // A failure the user ended (Disconnect) is not followed by it.
    EXPECT_TRUE(notices.OnSessionFailed(CRouterThread::ExitConnectionLost).has_value());
    // Stopping drops the pending "resumed" notice. Without it the readings at 330 would tell one,
    // as those at 220 did.
    notices.OnStopped();
    EXPECT_TRUE(notices.OnReadings(Online(3955), seconds(330)).empty());
}

TEST(ConnectionNoticesTest, AConnectionTimeThatStandsStillIsTheSameConnection)
{
    // Two polls within the router's second, or a router whose clock is slow: the time only
    // falling means a new connection.
    CConnectionNotices notices;
    notices.OnReadings(Online(3725), seconds(100));
    EXPECT_TRUE(notices.OnReadings(Online(3725), seconds(101)).empty());
    EXPECT_TRUE(notices.OnReadings(Online(3726), seconds(102)).empty());
    // The standstill has not upset the record: the drop tells 3726 s, the newest time seen.
    ExpectNotices(notices.OnReadings(Offline(), seconds(103)),
                  {{ENoticeKind::LinkDown, "Internet connection down",
                    "It was up for 01 hr(s), 02 min(s), 06 sec(s) and carried "
                    "1.50 MB down, 0.25 MB up."}});
}

TEST(ConnectionNoticesTest, TheLineLosingAndRegainingItsRates)
{
    CConnectionNotices notices;
    notices.OnReadings(Online(100), seconds(100));
    // The received bytes fall here from 1.5 MB to 1 MB while the connection time grows from 100 to
    // 110. That is no new connection: the line notice is the only one.
    ExpectNotices(notices.OnReadings(Online(110, kMegabyte, kMegabyte, "0", "0"), seconds(110)),
                  {{ENoticeKind::LineDown, "DSL line down", "The router shows no line rate."}});
    // Without a PPP connection the rates are unknown: the line's state stays as last seen.
    EXPECT_EQ(notices.OnReadings(Offline(), seconds(120)).size(), 1u);
    // The link is back at 140 - 10 = 130, 10 s after the drop seen at 120. "DSL line up" can be
    // told because the line still counted as down from the reading at 110; the link's notice comes
    // before the line's.
    ExpectNotices(
        notices.OnReadings(Online(10, kMegabyte, kMegabyte, "8128", "832"), seconds(140)),
        {{ENoticeKind::LinkBack, "Internet connection back", "It was down for 10 sec(s)."},
         {ENoticeKind::LineUp, "DSL line up", "Line rates 8128 Kbps down, 832 Kbps up."}});
}

TEST(ConnectionNoticesTest, ASessionFailureIsToldOnceUntilTheSessionWorksAgain)
{
    CConnectionNotices notices;
    const auto first = notices.OnSessionFailed(CRouterThread::ExitConnectFailed);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, ENoticeKind::SessionFailed);
    EXPECT_EQ(first->summary, "Router monitoring interrupted");
    EXPECT_EQ(first->body, "Connecting to the router failed.");
    // Reconnecting fails again, in another way too: nothing new to tell.
    EXPECT_FALSE(notices.OnSessionFailed(CRouterThread::ExitConnectFailed));
    EXPECT_FALSE(notices.OnSessionFailed(CRouterThread::ExitInitFailed));

    // Working readings end the silence, so the next failure is news again.
    notices.OnReadings(Online(10), seconds(10));
    const auto again = notices.OnSessionFailed(CRouterThread::ExitConnectionLost);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "Connection reset by peer.");

    // A stop ends the silence as well, with no readings in between.
    notices.OnStopped();
    const auto afterStop = notices.OnSessionFailed(CRouterThread::ExitUpdateFailed);
    ASSERT_TRUE(afterStop);
    EXPECT_EQ(afterStop->body, "Retrieving the router information failed.");
}

TEST(ConnectionNoticesTest, EveryFailureCarriesTheWindowsMessageAndTheUsersOwnEndsNone)
{
    const std::pair<int, const char*> cases[] = {
        {CRouterThread::ExitLoginFailed, "Invalid username/password."},
        {CRouterThread::ExitConnectFailed, "Connecting to the router failed."},
        {CRouterThread::ExitConnectionLost, "Connection reset by peer."},
        {CRouterThread::ExitInitFailed, "Initialising the connection to the router failed."},
        {CRouterThread::ExitRestartFailed, "Restarting the router failed."},
        {CRouterThread::ExitUpdateFailed, "Retrieving the router information failed."},
    };
    for (const auto& [code, text] : cases) {
        // A new object per code: on a shared one the second failure would stay silent as a repeat
        // and the case would prove nothing.
        CConnectionNotices notices;
        const auto notice = notices.OnSessionFailed(code);
        ASSERT_TRUE(notice) << code;
        EXPECT_EQ(notice->body, text);
    }
    // The user's own ends and a code outside the table above give no notice.
    for (int code : {int(CRouterThread::ExitClosed), int(CRouterThread::ExitDisconnected), 8}) {
        CConnectionNotices notices;
        EXPECT_FALSE(notices.OnSessionFailed(code)) << code;
    }
}

TEST(ConnectionNoticesTest, ARestartLimitTellsWhichLimitWasPassed)
{
    CConnectionNotices notices;
    const auto hours = notices.OnRestartLimit(CConnectionNotices::ELimit::Hours, 24);
    ASSERT_TRUE(hours);
    EXPECT_EQ(hours->kind, ENoticeKind::RestartLimit);
    EXPECT_EQ(hours->summary, "Router restarted");
    EXPECT_EQ(hours->body, "The connection had been up for more than 24 hour(s).");
    // A second limit straight after the first is told too: restart notices are not held back as
    // repeated session failures are.
    const auto megabytes = notices.OnRestartLimit(CConnectionNotices::ELimit::Megabytes, 500);
    ASSERT_TRUE(megabytes);
    EXPECT_EQ(megabytes->body, "The connection had carried more than 500 MB.");
}

TEST(ConnectionNoticesTest, AMissingTextLeavesTheEventUntold)
{
    CConnectionNotices notices;
    notices.OnReadings(Online(3725), seconds(100));
    {
        // Just the body is missing here, and still the whole notice is dropped instead of being
        // shown with a gap. The inner block brings the text back before the next case.
        CStringTable::CScopedMissing missing(strings::IDS_NOTE_LINK_DOWN_BODY);
        EXPECT_TRUE(notices.OnReadings(Offline(), seconds(110)).empty());
    }
    CStringTable::CScopedMissing missing(strings::IDS_NOTE_SESSION_FAILED);
    EXPECT_FALSE(notices.OnSessionFailed(CRouterThread::ExitConnectFailed));
}

// A link that drops every 2 minutes: three drops are told (each "back" after its "down"), the
// fourth within ten minutes gives one "unstable" notice, then nothing until the link has held
// for ten minutes; after that a drop is news again.
TEST(ConnectionNoticesTest, AFlappingLinkGivesOneNoticeAndStaysQuietUntilItHolds)
{
    CConnectionNotices notices;
    notices.OnReadings(Online(3725), seconds(0));
    struct SStep
    {
        int at;  // seconds
        bool up; // the link, with how long it has been up
        // Seconds, read just for steps with the link up.
        int upFor;
        std::vector<ENoticeKind> told;
        // What Unstable() must answer after the step's readings.
        bool unstable;
    };
    using K = ENoticeKind;
    // The drop at 400 is the fourth since 100, so Unstable takes the place of its LinkDown, and
    // the return at 410 is silent. The drop at 500 starts the holding time afresh: at 1110, 600 s
    // have passed since the link was seen up at 510. That step ends the unstable state without a
    // notice. At 1200 the latest earlier drop, at 500, is 700 s old, so the new one is told as an
    // ordinary drop.
    const std::vector<SStep> steps = {
        {100, false, 0, {K::LinkDown}, false},
        {110, true, 5, {K::LinkBack}, false},
        {200, false, 0, {K::LinkDown}, false},
        {210, true, 5, {K::LinkBack}, false},
        {300, false, 0, {K::LinkDown}, false},
        {310, true, 5, {K::LinkBack}, false},
        {400, false, 0, {K::Unstable}, true},
        {410, true, 5, {}, true},
        {500, false, 0, {}, true},
        {510, true, 5, {}, true},
        {1000, true, 495, {}, true},  // held 490 s: not yet
        {1110, true, 605, {}, false}, // held ten minutes: calm again
        {1200, false, 0, {K::LinkDown}, false},
        {1210, true, 5, {K::LinkBack}, false},
    };
    for (const SStep& step : steps) {
        const std::vector<SNotice> told =
            notices.OnReadings(step.up ? Online(step.upFor) : Offline(), seconds(step.at));
        std::vector<ENoticeKind> kinds;
        for (const SNotice& notice : told)
            kinds.push_back(notice.kind);
        EXPECT_EQ(kinds, step.told) << "at " << step.at;
        EXPECT_EQ(notices.Unstable(), step.unstable) << "at " << step.at;
        if (!told.empty() && told[0].kind == K::Unstable) {
            EXPECT_EQ(told[0].summary, "Connection unstable: 4 drops in the last 10 minutes");
        }
    }
    // Drops spread wider than ten minutes are each told.
    CConnectionNotices slow;
    slow.OnReadings(Online(3725), seconds(0));
    // With drops 400 s apart, ten minutes hold two at most: at 1200 those at 800 and 1200 count,
    // the one at 400 does not. Six drops in all therefore do not make the link unstable.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(slow.OnReadings(Offline(), seconds(i * 400)).size(), 1u) << i;
        slow.OnReadings(Online(5), seconds(i * 400 + 10));
    }
    EXPECT_FALSE(slow.Unstable());
}
