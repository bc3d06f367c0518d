// The UPnP driver against Debian's miniupnpd, a real IGD daemon, in network namespaces that the
// test makes and removes: bytes sent over the gateway's external link show in the monitor's
// figures, the daemon stops and comes back, and the search finds each daemon once.
#include "core/RouterInfo.h"
#include "core/RouterModels.h"
#include "core/RouterSocket.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/session/SessionFixture.h"
#include "tests/upnp/GatewayNamespaces.h"
#include "upnp/GatewayDiscovery.h"
#include "upnp/IgdDriver.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr unsigned short kPort = 5000;
constexpr unsigned short kSecondPort = 5001;
constexpr char kName[] = "Corvalink Test Gateway";
constexpr char kSecondName[] = "Second Test Gateway";
// Headers and acknowledgements come on top of the bytes sent; never more than this share.
constexpr double kOverhead = 0.08;
constexpr unsigned long long kMegabyte = 1ull << 20;

std::string DescriptionUrl(unsigned short port)
{
    return "http://" + std::string(CGatewayNamespaces::kGatewayLan) + ":" + std::to_string(port) +
           "/rootDesc.xml";
}

// The namespaces with one daemon running, and the test's main thread in the LAN.
class NamespaceGatewayTest : public CSessionFixture
{
protected:
    void SetUp() override
    {
        const std::string why = CGatewayNamespaces::WhyUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        spaces = std::make_unique<CGatewayNamespaces>();
        ASSERT_TRUE(spaces->Ready()) << "the namespaces could not be made";
        daemon = spaces->StartDaemon(kPort, kName);
        ASSERT_GT(daemon, 0);
        ASSERT_TRUE(spaces->WaitForDaemon(kPort)) << "miniupnpd did not come up";
        ASSERT_TRUE(spaces->Enter("lan"));
        ASSERT_TRUE(WaitForSearch(1)) << "miniupnpd does not answer the search";
        models.SetDriverClock(
            [](std::chrono::milliseconds) { return std::chrono::milliseconds(1); });
    }
    // A daemon answers the search some time after its HTTP port is open (it joins the multicast
    // group then); a busy machine makes that longer.
    static bool WaitForSearch(std::size_t gateways)
    {
        constexpr int kShortSearchMs = 200;
        for (int attempt = 0; attempt < 25; ++attempt) {
            if (CGatewayDiscovery::Search(kShortSearchMs, -1).size() >= gateways)
                return true;
        }
        return false;
    }
    void TearDown() override
    {
        CSessionFixture::TearDown();
        spaces.reset(); // the daemons end, the namespaces go, the thread returns to its own
    }

    static std::string Model() { return CStringTable::Get(strings::IDS_MODEL_UPNP_IGD); }
    // The next readings of the session, after a poll.
    CRouterInfo Poll(int number)
    {
        EXPECT_TRUE(thread->PostUpdate());
        EXPECT_TRUE(recorder.WaitForReadings(number)) << testing::PrintToString(recorder.Log());
        return recorder.LastReadings();
    }

    std::unique_ptr<CGatewayNamespaces> spaces;
    pid_t daemon = -1;
    CRouterModels models;
};

TEST_F(NamespaceGatewayTest, FoundByTheSearchItsTransferredBytesAndSpeedAreTheLinksOwn)
{
    // The address left empty: the search finds the one gateway.
    Configure("", Model(), "", "");
    Connect(models);
    ASSERT_TRUE(recorder.WaitForReadings(1)) << testing::PrintToString(recorder.Log());
    const CRouterInfo before = recorder.LastReadings();
    EXPECT_TRUE(before.connected);
    EXPECT_EQ(before.downRate, 50000000 / 1000 * 1024);
    EXPECT_EQ(before.upRate, 10000000 / 1000 * 1024);
    // A private external address is no address this daemon reports.
    EXPECT_EQ(before.ipAddress, "");
    EXPECT_EQ(before.processorLoad, 255);

    const unsigned long long down = 64 * kMegabyte;
    const unsigned long long up = 16 * kMegabyte;
    ASSERT_TRUE(spaces->Transfer(down, true));
    ASSERT_TRUE(spaces->Transfer(up, false));
    // The daemon's uptime counts whole seconds: one second on, the speed can be derived.
    std::this_thread::sleep_for(1100ms);
    const CRouterInfo after = Poll(2);
    const auto received = static_cast<double>(after.bytesDown - before.bytesDown);
    const auto sent = static_cast<double>(after.bytesUp - before.bytesUp);
    EXPECT_GE(received, static_cast<double>(down));
    EXPECT_LE(received, static_cast<double>(down + up) * (1 + kOverhead));
    EXPECT_GE(sent, static_cast<double>(up));
    EXPECT_LE(sent, static_cast<double>(down + up) * kOverhead + static_cast<double>(up));
    const int seconds = after.connectionDuration - before.connectionDuration;
    ASSERT_GT(seconds, 0);
    EXPECT_DOUBLE_EQ(after.curDownSpeed, received / seconds);
}

// Beyond 4 GiB: a daemon that reports 32-bit counters wraps, and the totals go on across it; one
// that reports the kernel's 64-bit counters keeps them. Either way the total is the link's.
TEST_F(NamespaceGatewayTest, MoreThanFourGibibytesShowWhole)
{
    CRouterSocket socket;
    ASSERT_TRUE(socket.Create());
    CIgdDriver driver;
    driver.Attach(&socket);
    ASSERT_TRUE(driver.Locate(DescriptionUrl(kPort))) << driver.Problem();
    CRouterInfo info;
    ASSERT_TRUE(driver.ReadRouterInfo(info)) << driver.Problem();
    const std::int64_t start = info.bytesDown;
    unsigned long long kernelBefore = 0;
    unsigned long long ignored = 0;
    ASSERT_TRUE(spaces->ExternalCounters(kernelBefore, ignored));

    const unsigned long long bytes = (4ull << 30) + 512 * kMegabyte;
    std::atomic<bool> done{false};
    bool moved = false;
    std::thread transfer([&] {
        moved = spaces->Transfer(bytes, true);
        done = true;
    });
    // Polls while the bytes flow, as the monitor would: a 32-bit counter passes its top between
    // two of them at most once.
    int polls = 0;
    bool everPolled = true;
    while (!done.load()) {
        everPolled = everPolled && driver.ReadRouterInfo(info);
        ++polls;
        std::this_thread::sleep_for(100ms);
    }
    transfer.join();
    ASSERT_TRUE(moved);
    ASSERT_TRUE(everPolled) << driver.Problem();
    ASSERT_TRUE(driver.ReadRouterInfo(info)) << driver.Problem();
    unsigned long long kernelAfter = 0;
    ASSERT_TRUE(spaces->ExternalCounters(kernelAfter, ignored));
    EXPECT_GE(static_cast<unsigned long long>(info.bytesDown - start), bytes);
    // The requests of the polls themselves go over the LAN link, not the external one.
    EXPECT_EQ(static_cast<unsigned long long>(info.bytesDown - start), kernelAfter - kernelBefore);
    RecordProperty("polls", polls);

    // What this daemon reports: the kernel's counter whole, or its low 32 bits.
    SSoapMessage reply;
    CHttpExchange exchange(socket);
    const SGatewayDescription::SService& service = driver.Description().interfaceConfig;
    ASSERT_EQ(exchange.Post(service.control,
                            SSoapMessage::ActionHeader(service.type, "GetTotalBytesReceived"),
                            SSoapMessage::Envelope(service.type, "GetTotalBytesReceived"), 5s),
              CHttpExchange::EResult::Done);
    reply = SSoapMessage::Read(exchange.Answer().Status(), exchange.Answer().Body());
    std::string raw;
    ASSERT_TRUE(reply.Value("NewTotalBytesReceived", raw));
    const unsigned long long reported = std::stoull(raw);
    EXPECT_TRUE(reported == kernelAfter || reported == (kernelAfter & 0xFFFFFFFFull)) << raw;
    RecordProperty("daemon_counters", reported == kernelAfter ? "64-bit" : "32-bit");
}

TEST_F(NamespaceGatewayTest, ADaemonThatStopsEndsThePollAndOneThatIsBackIsReachedAgain)
{
    Configure(DescriptionUrl(kPort), Model(), "", "");
    Connect(models);
    ASSERT_TRUE(recorder.WaitForReadings(1)) << testing::PrintToString(recorder.Log());
    spaces->StopDaemon(daemon);
    ASSERT_TRUE(thread->PostUpdate());
    AnswerFailure(CRouterThread::ExitUpdateFailed);
    EXPECT_EQ(recorder.Counts().lastHistory, static_cast<int>(strings::IDS_CONNECTION_LOST));

    // Back again: a new session (the reconnection's) reads it as before.
    daemon = spaces->StartDaemon(kPort, kName);
    ASSERT_TRUE(spaces->WaitForDaemon(kPort));
    CSessionRecorder again;
    CRouterThread* session = CRouterThread::Start();
    ASSERT_NE(session, nullptr);
    const auto ended = session->GetEndSignal();
    session->Bind(&models, &again, &settings, &again);
    ASSERT_TRUE(session->PostConnect());
    EXPECT_TRUE(again.WaitForReadings(1)) << testing::PrintToString(again.Log());
    EXPECT_TRUE(again.LastReadings().connected);
    ASSERT_TRUE(session->PostQuit(CRouterThread::ExitClosed));
    EXPECT_TRUE(ended->WaitFor(5000));
}

TEST_F(NamespaceGatewayTest, AQuitDuringASearchThatNobodyAnswersEndsTheSessionWithinTwoSeconds)
{
    spaces->StopDaemon(daemon);
    Configure("", Model(), "", "");
    Connect(models);
    std::this_thread::sleep_for(100ms); // the search is under way
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(thread->PostQuit(CRouterThread::ExitClosed));
    ASSERT_TRUE(end->WaitFor(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(NamespaceGatewayTest, TheSearchListsEachDaemonOnceWithItsNames)
{
    std::vector<SFoundGateway> found = CGatewayDiscovery::Search(CGatewayDiscovery::kSearchMs, -1);
    ASSERT_EQ(found.size(), 1u) << CGatewayDiscovery::Labels(found);
    EXPECT_EQ(found[0].descriptionUrl, DescriptionUrl(kPort));
    EXPECT_EQ(found[0].friendlyName, kName);
    EXPECT_EQ(found[0].modelName, "Corvalink Test");
    EXPECT_EQ(found[0].host, CGatewayNamespaces::kGatewayLan);

    ASSERT_GT(spaces->StartDaemon(kSecondPort, kSecondName), 0);
    ASSERT_TRUE(spaces->WaitForDaemon(kSecondPort));
    ASSERT_TRUE(WaitForSearch(2));
    found = CGatewayDiscovery::Search(CGatewayDiscovery::kSearchMs, -1);
    ASSERT_EQ(found.size(), 2u) << CGatewayDiscovery::Labels(found);
    EXPECT_EQ(found[1].descriptionUrl, DescriptionUrl(kSecondPort));
    EXPECT_EQ(found[1].friendlyName, kSecondName);

    // With two, an empty address names both and reaches neither.
    Configure("", Model(), "", "");
    Connect(models);
    AnswerFailure(CRouterThread::ExitConnectFailed);
}

} // namespace
