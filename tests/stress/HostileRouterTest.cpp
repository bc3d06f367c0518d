// Routers that turn hostile, over loopback through the session thread, the real model registry
// and a real driver, with the waits shortened: each session ends with its exit code within the
// bound its deadline sets. A relay of our own in front of the simulator plays the hostile part.
#include "tests/stress/StressSession.h"
#include "tests/support/HostileEndpoint.h"
#include "tests/support/SimulatorProcess.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace stress {
namespace {

using Exit = CRouterThread::ExitCode;
using Mode = CHostileRouter::EMode;
using Clock = std::chrono::steady_clock;

constexpr char kRouterModel[] = "ASUS AAM6000EV";
constexpr char kPassword[] = "secret";
// A poll of this model ends with this command: the next bytes are the next poll's.
constexpr char kAfterAPoll[] = "uptime";
// The login of this model ends with this command (in the console reached from its menu).
constexpr char kAfterLogin[] = "home";

// Each attempt of a prompt wait stands for 5 ms: a prompt wait gives up after 1.5 s.
constexpr unsigned kPaceMs = 5;
constexpr auto kPromptDeadline =
    std::chrono::milliseconds(CRouterDriver::kPromptAttempts * kPaceMs);
// Connect and send give up sooner, so that they, not a prompt wait, end their cases.
constexpr int kConnectDeadlineMs = 300;
constexpr int kSendDeadlineMs = 300;
// What a loaded machine (the sanitizer stages run side by side) may add to a deadline.
constexpr auto kLeeway = std::chrono::seconds(3);
// The never-reading end fills the connection within a few blocks of offers.
constexpr int kSmallSendBuffer = 4096;

// The product's socket with the shortened deadlines and a small send buffer, so that a peer
// that reads nothing blocks the sends within a few kilobytes.
class CTestSocket : public CRouterSocket
{
public:
    CTestSocket() { SetTimeouts(kConnectDeadlineMs, kSendDeadlineMs); }
    bool Connect(const std::string& host, unsigned short port) override
    {
        if (!CRouterSocket::Connect(host, port))
            return false;
        ::setsockopt(Descriptor(), SOL_SOCKET, SO_SNDBUF, &kSmallSendBuffer,
                     sizeof kSmallSendBuffer);
        return true;
    }
};

struct SHostileCase
{
    const char* name;
    bool handshake; // a listener that never completes the handshake, instead of the relay
    Mode mode;
    const char* trigger; // the mode starts with the client's next bytes after this
    int exitCode;
    Clock::duration bound; // the wait whose end ends the session (none: the close ends it)
    std::vector<unsigned> histories;
};

std::vector<SHostileCase> HostileCases()
{
    using namespace strings;
    const Clock::duration connect = std::chrono::milliseconds(kConnectDeadlineMs);
    const Clock::duration send = std::chrono::milliseconds(kSendDeadlineMs);
    return {
        {"NeverReadsAfterAPoll",
         false,
         Mode::NeverReads,
         kAfterAPoll,
         Exit::ExitUpdateFailed,
         send,
         {IDS_CONNECTION_LOST}},
        {"TricklesAfterAPoll",
         false,
         Mode::Trickles,
         kAfterAPoll,
         Exit::ExitUpdateFailed,
         kPromptDeadline,
         {IDS_CONNECTION_LOST}},
        {"TricklesFromTheStart",
         false,
         Mode::Trickles,
         "",
         Exit::ExitLoginFailed,
         kPromptDeadline,
         {}},
        {"NeverCompletesTheHandshake", true, Mode::Relay, "", Exit::ExitConnectFailed, connect, {}},
        {"ClosesAfterLogin",
         false,
         Mode::Closes,
         kAfterLogin,
         Exit::ExitUpdateFailed,
         Clock::duration::zero(),
         {IDS_CONNECTION_LOST}},
    };
}

class HostileRouterTest : public ::testing::TestWithParam<SHostileCase>
{
public:
    HostileRouterTest() { models.Pace(kPaceMs); }

    void PointAt(unsigned short port)
    {
        settings.Update({.autoLoad = 0,
                         .address = Loopback(port),
                         .model = kRouterModel,
                         .password = kPassword,
                         .username = "admin"});
    }

    CFastModels models;
    CTempDir folder;
    CSettings settings{folder.Path()};
};

TEST_P(HostileRouterTest, EndsWithItsExitCodeWithinItsBound)
{
    const SHostileCase& c = GetParam();
    CSimulatorProcess sim({"--model", kRouterModel, "--password", kPassword, "--frozen"}, true);
    ASSERT_TRUE(sim.Running());
    const CHostileEndpoint endpoint(c.handshake, sim.Port(), c.mode, c.trigger);
    PointAt(endpoint.Port());

    CSessionRun session(models, settings,
                        CRouterThread::SocketMaker([] { return new CTestSocket(); }));
    ASSERT_TRUE(session.Started());
    auto hostileFrom = Clock::now();
    if (std::string(c.trigger) == kAfterAPoll) {
        ASSERT_TRUE(session.recorder.WaitForReadings(1))
            << ::testing::PrintToString(session.recorder.Log());
        hostileFrom = Clock::now();
        ASSERT_TRUE(session.thread->PostUpdate());
    }
    ASSERT_TRUE(session.recorder.WaitFor("failure " + std::to_string(c.exitCode)))
        << ::testing::PrintToString(session.recorder.Log()) << sim.Log();
    const auto took = Clock::now() - hostileFrom;
    EXPECT_LT(took, c.bound + kLeeway)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    ASSERT_TRUE(session.Quit(c.exitCode));
    EXPECT_EQ(session.Entries("history "), HistoryEntries(c.histories));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileRouterTest, ::testing::ValuesIn(HostileCases()),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace stress
