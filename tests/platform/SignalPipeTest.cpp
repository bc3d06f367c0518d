// The self-pipe of the platform layer that the program's window watches for the end of the
// desktop session.
#include "platform/SignalPipe.h"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>

namespace {

bool Readable(int descriptor)
{
    pollfd watched = {descriptor, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

sighandler_t CurrentHandler(int signalNumber)
{
    struct sigaction current = {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

class SignalPipeTest : public ::testing::TestWithParam<int>
{
};

TEST_P(SignalPipeTest, ACaughtSignalMakesTheDescriptorReadableUntilDrained)
{
    CSignalPipe pipe;
    EXPECT_EQ(pipe.ReadDescriptor(), -1);
    ASSERT_TRUE(pipe.Install({SIGTERM, SIGHUP}));
    ASSERT_GE(pipe.ReadDescriptor(), 0);
    EXPECT_FALSE(Readable(pipe.ReadDescriptor()));
    EXPECT_FALSE(pipe.Drain());

    // Two signals before the loop looks are one wake-up; the process lives on.
    ASSERT_EQ(::raise(GetParam()), 0);
    ASSERT_EQ(::raise(GetParam()), 0);
    EXPECT_TRUE(Readable(pipe.ReadDescriptor()));
    EXPECT_TRUE(pipe.Drain());
    EXPECT_FALSE(Readable(pipe.ReadDescriptor()));
    EXPECT_FALSE(pipe.Drain());
}

INSTANTIATE_TEST_SUITE_P(EndSignals, SignalPipeTest, ::testing::Values(SIGTERM, SIGHUP));

TEST(SignalPipeLifeTest, TheEndGivesTheSignalsTheirDefaultAgain)
{
    {
        CSignalPipe pipe;
        ASSERT_TRUE(pipe.Install({SIGTERM, SIGHUP}));
        EXPECT_NE(CurrentHandler(SIGTERM), SIG_DFL);
        EXPECT_NE(CurrentHandler(SIGHUP), SIG_DFL);
        EXPECT_FALSE(pipe.Install({SIGTERM})) << "a second pipe";
    }
    EXPECT_EQ(CurrentHandler(SIGTERM), SIG_DFL);
    EXPECT_EQ(CurrentHandler(SIGHUP), SIG_DFL);
    // A second pipe after the first works as the first did.
    CSignalPipe again;
    ASSERT_TRUE(again.Install({SIGHUP}));
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_TRUE(again.Drain());
}

} // namespace
