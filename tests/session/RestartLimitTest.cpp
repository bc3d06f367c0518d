/*
 * Fills a readings record with traffic and connection time and asks a limit of 10 MB and 2 hours
 * whether it is reached. The cases sit on the limit and just past it, and switch the two criteria
 * on and off separately.
 */
#include "core/RestartLimit.h"

#include "core/RouterInfo.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The limit counts in units of this size, so 10 MB is 10,485,760 bytes.
constexpr std::int64_t kMegabyte = 1048576;

struct SLimitCase
{
    const char* name;
    bool byMegabytes;
    bool byHours;
    std::int64_t bytesDown;
    std::int64_t bytesUp;
    std::int32_t seconds;
    bool reached;
};

// Makes a failing case show its name; GoogleTest finds this overload through the namespace of the
// type.
void PrintTo(const SLimitCase& limitCase, std::ostream* out)
{
    *out << limitCase.name;
}

class RestartLimitTest : public ::testing::TestWithParam<SLimitCase>
{
};

// Limits of 10 MB and 2 hours.
TEST_P(RestartLimitTest, OnlyAnEnabledLimitThatIsPassedIsReached)
{
    const SLimitCase& c = GetParam();
    CRouterInfo readings;
    readings.bytesDown = c.bytesDown;
    readings.bytesUp = c.bytesUp;
    readings.connectionDuration = c.seconds;
    const CRestartLimit limit(c.byMegabytes, 10, c.byHours, 2);
    EXPECT_EQ(limit.IsReached(readings), c.reached);
}

// Exactly on a limit does not count, one byte or second more does. Down and up are compared
// separately: 10 MB each way is 20 MB together and still not reached.
INSTANTIATE_TEST_SUITE_P(
    MegabytesAndHours, RestartLimitTest,
    ::testing::Values(
        SLimitCase{"none enabled", false, false, 11 * kMegabyte, 0, 3 * 3600, false},
        SLimitCase{"down over the megabytes", true, false, 10 * kMegabyte + 1, 0, 0, true},
        SLimitCase{"up over the megabytes", true, false, 0, 10 * kMegabyte + 1, 0, true},
        SLimitCase{"at the megabytes", true, false, 10 * kMegabyte, 10 * kMegabyte, 0, false},
        SLimitCase{"megabytes passed, limit off", false, true, 11 * kMegabyte, 0, 0, false},
        SLimitCase{"over the hours", false, true, 0, 0, 2 * 3600 + 1, true},
        SLimitCase{"at the hours", false, true, 0, 0, 2 * 3600, false},
        SLimitCase{"hours passed, limit off", true, false, 0, 0, 3 * 3600, false},
        SLimitCase{"both enabled, hours passed", true, true, 0, 0, 3 * 3600, true},
        SLimitCase{"both enabled, neither passed", true, true, kMegabyte, kMegabyte, 60, false}));

} // namespace
