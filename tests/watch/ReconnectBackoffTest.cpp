/*
 * Checks the waits CReconnectBackoff hands out, with a fixed random number in place of its
 * generator where exact values are compared.
 */
#include "watch/ReconnectBackoff.h"

#include <gtest/gtest.h>

using std::chrono::milliseconds;

TEST(ReconnectBackoffTest, DoublesFromTenSecondsUpToFiveMinutes)
{
    CReconnectBackoff backoff([] { return 0.5; }); // the middle of the spread: no stray
    // Doubling would give 320'000 after 160'000; the limit cuts it to 300'000, where it stays.
    const long long expected[] = {10'000, 20'000, 40'000, 80'000, 160'000, 300'000, 300'000};
    for (long long wait : expected) {
        EXPECT_EQ(backoff.NextWait(), milliseconds(wait));
    }
    EXPECT_EQ(backoff.Attempts(), 7);
}

TEST(ReconnectBackoffTest, SpreadStaysWithinATenthEitherSide)
{
    struct Case
    {
        double random;
        long long firstWait;
    };
    // The factor runs from 0.9 to 1.1: 0.25 gives 10'000 * 0.95 = 9'500. For 0.9999 the product is
    // 10'999.8, and the fraction is cut off.
    const Case cases[] = {{0.0, 9'000}, {0.25, 9'500}, {0.75, 10'500}, {0.9999, 10'999}};
    for (const Case& c : cases) {
        CReconnectBackoff backoff([&] { return c.random; });
        EXPECT_EQ(backoff.NextWait(), milliseconds(c.firstWait)) << c.random;
    }
}

TEST(ReconnectBackoffTest, ASuccessStartsTheScheduleAgain)
{
    CReconnectBackoff backoff([] { return 0.5; });
    backoff.NextWait();
    backoff.NextWait();
    backoff.Reset();
    EXPECT_EQ(backoff.Attempts(), 0);
    EXPECT_EQ(backoff.NextWait(), milliseconds(10'000));
}

TEST(ReconnectBackoffTest, TheDefaultGeneratorStaysWithinTheSpread)
{
    CReconnectBackoff backoff;
    for (int i = 0; i < 100; ++i) {
        // Keeps each wait a first one; without it the second would already be near 20'000.
        backoff.Reset();
        const auto wait = backoff.NextWait();
        EXPECT_GE(wait, milliseconds(9'000));
        EXPECT_LT(wait, milliseconds(11'000));
    }
}
