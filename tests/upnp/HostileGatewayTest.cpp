// The UPnP driver against a gateway of the tests' own over loopback: a well-behaved one whose
// figures the test moves, and hostile ones (huge, endless or malformed answers, faults).
#include "core/RouterInfo.h"
#include "core/RouterModels.h"
#include "core/RouterSocket.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/session/SessionFixture.h"
#include "tests/upnp/FakeGateway.h"
#include "upnp/IgdDriver.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using EMode = CFakeGateway::SReply::EMode;

// Each attempt of a wait stands for 1 ms: the 15-second waits last 300 ms.
constexpr std::chrono::milliseconds kShortPause(1);

// Waits in real time, at most about five seconds. The condition is tested before the deadline, so
// one that already holds returns at once.
template <class TCondition> bool WaitUntil(TCondition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The members are destroyed in reverse order: the driver goes before the socket it was attached
// to, and the gateway that both talk to goes last.
class IgdDriverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(gateway.Port(), 0);
        ASSERT_TRUE(socket.Create());
        socket.SetTimeouts(1000, 1000);
        // The pause that the driver asks for is dropped and 1 ms returned in its place, which is
        // what shortens its waits.
        driver.SetClock([](std::chrono::milliseconds) { return kShortPause; });
        driver.Attach(&socket);
        // The search finds nothing unless a test replaces it, so a real gateway on the machine's
        // network cannot change a result.
        driver.SetSearch([] { return std::vector<SFoundGateway>(); });
    }

    bool Locate() { return driver.Locate(gateway.DescriptionUrl()); }

    CFakeGateway gateway;
    CRouterSocket socket;
    CIgdDriver driver;
    CRouterInfo info;
};

TEST_F(IgdDriverTest, ReadsTheFiguresOfAnIpAndAPppGateway)
{
    // One driver goes through both services. The service is named in the description, so each
    // round has to locate the gateway again after the change.
    for (const char* service : {"urn:schemas-upnp-org:service:WANIPConnection:1",
                                "urn:schemas-upnp-org:service:WANPPPConnection:1"}) {
        gateway.Change([&](CFakeGateway::SState& state) { state.connectionService = service; });
        ASSERT_TRUE(Locate()) << driver.Problem();
        // A fresh object for each round, so that figures of the first gateway cannot pass for
        // those of the second.
        CRouterInfo readings;
        ASSERT_TRUE(driver.ReadRouterInfo(readings)) << driver.Problem();
        EXPECT_TRUE(readings.connected);
        EXPECT_EQ(readings.connectionDuration, 100);
        // The gateway reports 8192000 bits per second. That is 8192 kilobits of 1000 bits, and the
        // reading counts each as 1024, which makes 8388608.
        EXPECT_EQ(readings.downRate, 8192 * 1024);
        EXPECT_EQ(readings.upRate, 1024 * 1024);
        EXPECT_EQ(readings.bytesDown, 1000);
        EXPECT_EQ(readings.bytesUp, 500);
        EXPECT_EQ(readings.ipAddress, "198.51.100.7");
        // What the protocol does not carry stays unknown.
        EXPECT_EQ(readings.networkLoad, 255);
        EXPECT_EQ(readings.processorLoad, 255);
        EXPECT_EQ(readings.uptime, -1);
    }
    // The requests of one poll, to the service of each action.
    const std::vector<std::string> actions = gateway.Actions();
    // The log holds the requests of both rounds; its last five are the second round's poll. The
    // order is compared too, so a request added to the poll or moved within it fails here.
    const std::vector<std::string> poll(actions.end() - 5, actions.end());
    EXPECT_EQ(poll, (std::vector<std::string>{"GetStatusInfo", "GetExternalIPAddress",
                                              "GetCommonLinkProperties", "GetTotalBytesReceived",
                                              "GetTotalBytesSent"}));
}

// Three polls of one driver: a first one just below 2^32, one with lower counters and a higher
// uptime, and one with lower counters and a lower uptime. Only the uptime tells a wrapped 32-bit
// counter from a new connection.
TEST_F(IgdDriverTest, CountersThatJumpBackAreWrapsWhileTheUptimeGoesOnAndANewConnectionAfter)
{
    ASSERT_TRUE(Locate());
    const std::uint64_t top = std::uint64_t{1} << 32;
    gateway.Change([&](CFakeGateway::SState& state) {
        // That is 4294966296, so 1000 more bytes bring the received counter round to zero; the
        // sent counter needs 10.
        state.received = std::to_string(top - 1000);
        state.sent = std::to_string(top - 10);
    });
    ASSERT_TRUE(driver.ReadRouterInfo(info));
    // Ten seconds on, the counters have passed 4 GiB.
    gateway.Change([](CFakeGateway::SState& state) {
        state.uptime = "110";
        state.received = "9000";
        state.sent = "90";
    });
    ASSERT_TRUE(driver.ReadRouterInfo(info)) << driver.Problem();
    // The total goes on past the wrap: 4294967296 + 9000 = 4294976296, where the gateway itself
    // says 9000.
    EXPECT_EQ(info.bytesDown, static_cast<std::int64_t>(top + 9000));
    EXPECT_EQ(info.bytesUp, static_cast<std::int64_t>(top + 90));
    // From 1000 bytes below the wrap to 9000 above it are 10000 bytes, in the ten seconds between
    // uptime 100 and 110. For the sent bytes it is 10 + 90 = 100, so 10 per second.
    EXPECT_DOUBLE_EQ(info.curDownSpeed, 1000.0);
    EXPECT_DOUBLE_EQ(info.curUpSpeed, 10.0);
    // The uptime starts again: a new connection, whose figures stand as they come.
    gateway.Change([](CFakeGateway::SState& state) {
        // The uptime falls from 110 to 5, so the lower counters must not be taken for another
        // wrap: 300 is expected, not 300 more than a multiple of 2^32.
        state.uptime = "5";
        state.received = "300";
        state.sent = "30";
    });
    ASSERT_TRUE(driver.ReadRouterInfo(info));
    EXPECT_EQ(info.bytesDown, 300);
    EXPECT_EQ(info.connectionDuration, 5);
    EXPECT_LT(info.curDownSpeed, 0.0); // unknown until the next poll of this connection
}

// A socket whose clock the test moves: the seconds of a gateway that reports no uptime.
class CClockedSocket : public CRouterSocket
{
public:
    CClockedSocket()
    {
        // The lambda reads offset at each call, so a test that changes it moves the time at once.
        // It holds this, so the socket has to stay where it was constructed.
        SetClock(CClock([this] {
            return CClock().Monotonic() +
                   std::chrono::duration_cast<std::chrono::milliseconds>(offset);
        }));
    }
    Clock::duration offset{};
};

// An uptime of "0" while connected stands for a gateway that does not count its seconds. The
// driver then has to measure the connection's time, and the speeds that depend on it, with the
// socket's clock.
TEST(IgdClockTest, AGatewayWithoutUptimeGetsItsConnectionSecondsFromTheLocalClock)
{
    CFakeGateway gateway;
    gateway.Change([](CFakeGateway::SState& state) { state.uptime = "0"; });
    CClockedSocket socket;
    ASSERT_TRUE(socket.Create());
    CIgdDriver driver;
    driver.SetClock([](std::chrono::milliseconds) { return kShortPause; });
    driver.Attach(&socket);
    ASSERT_TRUE(driver.Locate(gateway.DescriptionUrl())) << driver.Problem();
    CRouterInfo info;
    ASSERT_TRUE(driver.ReadRouterInfo(info));
    EXPECT_EQ(info.connectionDuration, 0);
    // Twenty seconds pass without a sleep. The received counter goes from 1000 to 21000 meanwhile,
    // and 20000 bytes in 20 seconds give the speed of 1000.
    socket.offset = 20s;
    gateway.Change([](CFakeGateway::SState& state) { state.received = "21000"; });
    ASSERT_TRUE(driver.ReadRouterInfo(info));
    EXPECT_EQ(info.connectionDuration, 20);
    EXPECT_DOUBLE_EQ(info.curDownSpeed, 1000.0);
    // Down and up again: the clock starts anew.
    gateway.Change([](CFakeGateway::SState& state) { state.status = "Disconnected"; });
    // The driver learns the status only by polling. Without this poll between the two changes the
    // connection would seem to have stayed up, and its seconds would go on from 20.
    ASSERT_TRUE(driver.ReadRouterInfo(info));
    gateway.Change([](CFakeGateway::SState& state) { state.status = "Connected"; });
    ASSERT_TRUE(driver.ReadRouterInfo(info));
    EXPECT_EQ(info.connectionDuration, 0);
}

// One figure that a gateway leaves out or overstates: change is applied to the well-behaved state,
// address and downRate are what the reading must then hold.
struct SOptionalCase
{
    // Becomes the end of the test's name, so it has to be unique among the cases and made of
    // letters and digits.
    const char* name;
    std::function<void(CFakeGateway::SState&)> change;
    std::string address;
    std::int32_t downRate;
};

class IgdOptionalFiguresTest : public IgdDriverTest,
                               public testing::WithParamInterface<SOptionalCase>
{
};

// What a gateway may leave out gives a clear reading, never a failed poll.
TEST_P(IgdOptionalFiguresTest, StayOnlineWithTheFigureEmptyOrZero)
{
    // Changed before the gateway is located, so the driver has no earlier good figure to fall back
    // on.
    gateway.Change(GetParam().change);
    ASSERT_TRUE(Locate());
    ASSERT_TRUE(driver.ReadRouterInfo(info)) << driver.Problem();
    EXPECT_TRUE(info.connected);
    EXPECT_EQ(info.ipAddress, GetParam().address);
    EXPECT_EQ(info.downRate, GetParam().downRate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgdOptionalFiguresTest,
    testing::Values(
        SOptionalCase{"NoExternalAddress", [](auto& s) { s.externalAddress = ""; }, "",
                      8192 * 1024},
        SOptionalCase{"ZeroAddress", [](auto& s) { s.externalAddress = "0.0.0.0"; }, "",
                      8192 * 1024},
        SOptionalCase{"AddressFault", [](auto& s) { s.faults["GetExternalIPAddress"] = 501; }, "",
                      8192 * 1024},
        SOptionalCase{"ZeroRates", [](auto& s) { s.downBits = "0"; }, "198.51.100.7", 0},
        SOptionalCase{"RateBeyond32Bits", [](auto& s) { s.downBits = "10000000000"; },
                      "198.51.100.7", CIgdDriver::kLargestKilobits * 1024},
        SOptionalCase{"LinkFault", [](auto& s) { s.faults["GetCommonLinkProperties"] = 501; },
                      "198.51.100.7", 0}),
    [](const testing::TestParamInfo<SOptionalCase>& param) { return param.param.name; });

// A gateway that says "Disconnected" has answered properly, so the poll succeeds and only
// connected is false. The first poll reads 1000 bytes, which gives the second one something to
// forget: -1 stands for unknown.
TEST_F(IgdDriverTest, AConnectionThatIsDownIsOfflineWithItsFiguresForgotten)
{
    ASSERT_TRUE(Locate());
    ASSERT_TRUE(driver.ReadRouterInfo(info));
    gateway.Change([](CFakeGateway::SState& state) { state.status = "Disconnected"; });
    ASSERT_TRUE(driver.ReadRouterInfo(info));
    EXPECT_FALSE(info.connected);
    EXPECT_EQ(info.bytesDown, -1);
}

// One bad answer and the text that the driver's problem must contain. Only a part is compared, so
// the rest of the message may change freely.
struct SHostileCase
{
    const char* name;
    bool atDescription; // the description is hostile (else the poll's requests)
    CFakeGateway::Override answer;
    std::string problem; // a part of what the driver says
};

class HostileGatewayTest : public IgdDriverTest, public testing::WithParamInterface<SHostileCase>
{
};

// Each hostile answer ends in a failure that says what happened, within the shortened wait.
TEST_P(HostileGatewayTest, EndsBoundedWithAClearProblem)
{
    // A case about the poll first needs a gateway that was located properly. With the override set
    // earlier, a case that answers every kind of request could fail in Locate and the poll would
    // not be tested.
    if (GetParam().atDescription) {
        gateway.SetOverride(GetParam().answer);
    } else {
        ASSERT_TRUE(Locate()) << driver.Problem();
        gateway.SetOverride(GetParam().answer);
    }
    const auto start = std::chrono::steady_clock::now();
    const bool done = GetParam().atDescription ? Locate() : driver.ReadRouterInfo(info);
    EXPECT_FALSE(done);
    EXPECT_NE(driver.Problem().find(GetParam().problem), std::string::npos) << driver.Problem();
    // Well above the shortened wait of about 300 ms, and well below the 15 seconds of a wait that
    // ignored the test's clock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// Answers either the GET requests, which fetch the description, or with onGet false the others,
// which carry the SOAP actions. Returning false leaves a request to the gateway's normal state.
CFakeGateway::Override Reply(EMode mode, std::string bytes, bool onGet = true)
{
    // Captured by value, because the gateway calls this long after Reply has returned.
    return [=](const CFakeGateway::SRequest& request, CFakeGateway::SReply& reply) {
        if ((request.method == "GET") != onGet)
            return false;
        reply = {mode, bytes};
        return true;
    };
}

// Spoils a single action and lets the rest of the poll succeed. The "#" ties the match to the
// start of the action's name; a request for the description has no SOAP action and passes by.
CFakeGateway::Override ForAction(const std::string& action, std::string bytes)
{
    return [=](const CFakeGateway::SRequest& request, CFakeGateway::SReply& reply) {
        if (request.soapAction.find("#" + action) == std::string::npos)
            return false;
        reply = {EMode::Whole, bytes};
        return true;
    };
}

// 10485760 spaces between the root tags, a size that has to be refused before any question of what
// the document says.
const std::string kTenMegabytes =
    CFakeGateway::HttpReply(200, "<root>" + std::string(10 * 1024 * 1024, ' ') + "</root>");

// The dripping cases keep sending single bytes, so a limit on silence alone would not end them;
// the wait as a whole has to be bounded. One announces 100000 bytes and delivers six before the
// drip. The one without a length sends 2 << 20 = 2097152 bytes at once, so its size shows only
// while reading. The faults come with HTTP status 500, whose body must still be read for the code.
// A fault on a counter fails the poll, unlike one on the address or the link. The last case
// answers each SOAP request alike, so GetStatusInfo, the first of the poll, is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileGatewayTest,
    testing::Values(
        SHostileCase{"TenMegabyteDescription", true, Reply(EMode::Whole, kTenMegabytes),
                     "larger than any gateway's"},
        SHostileCase{"TenMegabyteDescriptionWithoutLength", true,
                     Reply(EMode::Drip, "HTTP/1.1 200 OK\r\n\r\n" + std::string(2 << 20, 'x')),
                     "larger than any gateway's"},
        SHostileCase{"DescriptionThatNeverEnds", true,
                     Reply(EMode::Drip, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<root>"),
                     "no whole answer within the wait"},
        SHostileCase{"SilentGateway", true, Reply(EMode::Hang, ""), "no whole answer"},
        SHostileCase{"MalformedDescription", true,
                     Reply(EMode::Whole, CFakeGateway::HttpReply(200, "<root><device><<<")),
                     "no WAN connection service"},
        SHostileCase{"DescriptionNotFound", true,
                     Reply(EMode::Whole, CFakeGateway::HttpReply(404, "")), "HTTP status 404"},
        SHostileCase{"NotHttp", true, Reply(EMode::Whole, "SSH-2.0-x\r\n\r\n"), "not HTTP"},
        SHostileCase{
            "StatusFault", false,
            ForAction("GetStatusInfo", CFakeGateway::HttpReply(500, CFakeGateway::SoapFault(501))),
            "GetStatusInfo: SOAP fault 501"},
        SHostileCase{"CounterFault", false,
                     ForAction("GetTotalBytesReceived",
                               CFakeGateway::HttpReply(500, CFakeGateway::SoapFault(401))),
                     "GetTotalBytesReceived: SOAP fault 401"},
        SHostileCase{"CounterNoFigure", false,
                     ForAction("GetTotalBytesSent",
                               CFakeGateway::HttpReply(
                                   200, CFakeGateway::SoapValues("GetTotalBytesSent", "urn:x",
                                                                 {{"NewTotalBytesSent", "-5"}}))),
                     "no figures"},
        SHostileCase{"NotSoap", false,
                     ForAction("GetStatusInfo", CFakeGateway::HttpReply(200, "plain text")),
                     "no NewConnectionStatus"},
        SHostileCase{"SoapAnswerThatNeverEnds", false,
                     Reply(EMode::Drip, "HTTP/1.1 200 OK\r\nContent-Length: 9999\r\n\r\n", false),
                     "GetStatusInfo: no whole answer within the wait"}),
    [](const testing::TestParamInfo<SHostileCase>& param) { return param.param.name; });

// Text that is not a URL is compared with what the search found: an address alone is enough, and
// with a port added the port has to fit as well. Only the first entry leads to a running gateway;
// the second is there to make the choice ambiguous.
TEST_F(IgdDriverTest, AddressesOtherThanAUrlPickAGatewayFromTheSearch)
{
    const SFoundGateway one{gateway.DescriptionUrl(), "127.0.0.1", "One", "M1"};
    const SFoundGateway other{"http://127.0.0.2:1/d.xml", "127.0.0.2", "Two", "M2"};
    driver.SetSearch([&] { return std::vector<SFoundGateway>{one, other}; });
    EXPECT_TRUE(driver.Locate("127.0.0.1")) << driver.Problem();
    EXPECT_TRUE(driver.Locate("127.0.0.1:" + std::to_string(gateway.Port())));
    EXPECT_FALSE(driver.Locate("127.0.0.1:1"));
    EXPECT_NE(driver.Problem().find("no gateway at 127.0.0.1:1"), std::string::npos);
    // Left empty with two gateways answering: a clear failure that names both.
    EXPECT_FALSE(driver.Locate(""));
    EXPECT_NE(driver.Problem().find("One (M1) at 127.0.0.1"), std::string::npos)
        << driver.Problem();
    EXPECT_NE(driver.Problem().find("Two (M2) at 127.0.0.2"), std::string::npos);
    // With a single gateway found, an address left blank is no longer ambiguous. A space counts as
    // blank too.
    driver.SetSearch([&] { return std::vector<SFoundGateway>{one}; });
    EXPECT_TRUE(driver.Locate(" "));
    // The search would still offer a gateway here, but an address with another scheme must fail
    // rather than fall back on it.
    EXPECT_FALSE(driver.Locate("ftp://x/"));
}

// The whole session: the fourteenth model through the registry and the session thread.
class IgdSessionTest : public CSessionFixture
{
protected:
    void SetUp() override
    {
        // Set before a test connects, so that the driver the session uses gets the short pauses.
        models.SetDriverClock([](std::chrono::milliseconds) { return kShortPause; });
    }
    static std::string Model() { return CStringTable::Get(strings::IDS_MODEL_UPNP_IGD); }

    CFakeGateway gateway;
    CRouterModels models;
};

// The fault makes the gateway refuse ForceTermination while its figures stay readable, so the
// session has to go on polling after the refusal.
TEST_F(IgdSessionTest, PollsWithoutALoginAndTellsARefusedRestartOnceWithoutRecordingOne)
{
    Configure(gateway.DescriptionUrl(), Model(), "", "");
    gateway.Change([](CFakeGateway::SState& state) { state.faults["ForceTermination"] = 606; });
    Connect(models);
    ASSERT_TRUE(recorder.WaitForReadings(1)) << testing::PrintToString(recorder.Log());
    // A restart limit asks at every poll; the gateway is asked once and the refusal told once.
    for (int poll = 2; poll <= 3; ++poll) {
        // The restart is posted ahead of the update in each round. WaitForReadings takes a total,
        // and the first reading came with the connect, hence the count from 2 to 3.
        ASSERT_TRUE(thread->PostRestartRouter());
        ASSERT_TRUE(thread->PostUpdate());
        ASSERT_TRUE(recorder.WaitForReadings(poll)) << testing::PrintToString(recorder.Log());
    }
    EXPECT_EQ(recorder.Count("restart refused"), 1u);
    const std::vector<std::string> actions = gateway.Actions();
    // Two restarts were posted, yet one request is expected. Since nothing was terminated, there
    // must be no RequestConnection either.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "ForceTermination"), 1);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "RequestConnection"), 0);
    // A refused restart is neither written to the history nor treated as a failure of the session;
    // -1 means that none was told.
    EXPECT_EQ(recorder.Counts().histories, 0);
    EXPECT_EQ(recorder.Counts().failure, -1);
}

TEST_F(IgdSessionTest, ARestartTerminatesAndRequestsTheConnectionThenReadsTheGatewayAgain)
{
    Configure(gateway.DescriptionUrl(), Model(), "", "");
    Connect(models);
    ASSERT_TRUE(recorder.WaitForReadings(1)) << testing::PrintToString(recorder.Log());
    // No update is posted in this test, so the second reading can only come from the session
    // connecting again by itself.
    ASSERT_TRUE(thread->PostRestartRouter());
    // After the (shortened) wait for the router, the session locates the gateway again.
    ASSERT_TRUE(recorder.WaitForReadings(2)) << testing::PrintToString(recorder.Log());
    EXPECT_EQ(recorder.Counts().lastHistory, static_cast<int>(strings::IDS_CONNECTION_CLOSED));
    const std::vector<std::string> actions = gateway.Actions();
    // The two actions have to follow each other directly. The actions are fetched after the second
    // reading, when both requests have been logged, and the checks against end() come before the
    // iterator is read.
    const auto terminated = std::find(actions.begin(), actions.end(), "ForceTermination");
    ASSERT_NE(terminated, actions.end());
    ASSERT_NE(terminated + 1, actions.end());
    EXPECT_EQ(*(terminated + 1), "RequestConnection");
    EXPECT_EQ(recorder.Count("restart refused"), 0u);
}

TEST_F(IgdSessionTest, AGatewayThatIsNoneEndsTheSessionAsAFailedConnect)
{
    // A web server that answers with status 200 and a plain page: the transfer works, but there is
    // no connection service in it.
    gateway.SetOverride(Reply(EMode::Whole, CFakeGateway::HttpReply(200, "<html/>")));
    Configure(gateway.DescriptionUrl(), Model());
    Connect(models);
    AnswerFailure(CRouterThread::ExitConnectFailed);
}

TEST_F(IgdSessionTest, AQuitEndsAnEndlessDescriptionAtOnce)
{
    // The product's waits: only the quit ends this one early.
    models.SetDriverClock(CClock());
    // Headers without a length and then a byte now and again: the answer has no end of its own and
    // is too slow to reach a size limit during the test.
    gateway.SetOverride(Reply(EMode::Drip, "HTTP/1.1 200 OK\r\n\r\n"));
    Configure(gateway.DescriptionUrl(), Model());
    Connect(models);
    // The quit must come while the description is being read. Posted right after Connect, it might
    // arrive before the request and leave the endless answer untested.
    ASSERT_TRUE(WaitUntil([&] { return gateway.Requests() > 0; }));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(thread->PostQuit(CRouterThread::ExitClosed));
    // Two seconds are far less than the 15 of the full wait, so passing shows that the quit broke
    // into it.
    ASSERT_TRUE(end->WaitFor(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

} // namespace
