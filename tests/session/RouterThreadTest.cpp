/*
 * Runs real router threads against a scripted server and a scripted driver, and compares what
 * happened with an expected log. The driver and the thread's callbacks write to the same recorder,
 * so its entries show the order of logins, polls, timer calls, history entries and the end across
 * both. A test configures the settings, connects, posts requests and waits for log entries before
 * it goes on, since the thread works asynchronously. The log is compared as a whole only after the
 * session has ended, when no more entries can follow.
 */
#include "core/RouterThread.h"

#include "resources/StringIds.h"
#include "tests/session/ScriptedDriverFactory.h"
#include "tests/session/SessionFixture.h"
#include "tests/support/ScriptedServer.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;
using Server = CScriptedServer;

// Checked when compiling, because the tests run with a shortened restart wait and would not notice
// a change of the real one.
static_assert(CRouterThread::kRestartWaitMs == 60000);
static_assert(CRouterThread::WM_ROUTER_COMMAND == 0x8004);

// The recorder logs a history entry by the string id of its status text, so the expected lines are
// built from the same ids.
const std::string kHistoryClosed = "history " + std::to_string(strings::IDS_CONNECTION_CLOSED);
const std::string kHistoryLost = "history " + std::to_string(strings::IDS_CONNECTION_LOST);
const std::string kHistoryAppClosed = "history " + std::to_string(strings::IDS_APPLICATION_CLOSED);
const std::string kHistoryAppDisconnected =
    "history " + std::to_string(strings::IDS_APPLICATION_DISCONNECTED);

// The steps of a connect that works, up to the first readings.
Log Connected(int driver = 1, const std::string& login = "admin/secret")
{
    // The driver number rises with each new connection, so a log line tells which connection did
    // the work. The timer starts before the first poll, which does not wait for a tick.
    const std::string d = "driver " + std::to_string(driver);
    return {d + " login " + login, d + " enter", "timer start 10000", d + " poll", "readings"};
}

// The server counts a client once its accept thread has taken it.
bool HasConnections(const CScriptedServer& server, int count)
{
    // Waits up to 5 seconds (500 times 10 ms) for the count to be reached. The comparison at the
    // end is exact, so a connection too many fails as well.
    for (int i = 0; i < 500 && server.Connections() < count; ++i)
        std::this_thread::sleep_for(10ms);
    return server.Connections() == count;
}

Log Join(Log first, const Log& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A port on which nothing listens.
unsigned short ClosedPort()
{
    unsigned short port;
    {
        // The probe gets a port of its own and gives it up at the end of this block; the port
        // number has to be read before that.
        Server probe({});
        port = probe.Port();
    }
    return port;
}

class RouterThreadTest : public CSessionFixture
{
public:
    // A router that greets and then follows whatever the driver sends.
    void ConnectTo(Server::Script script, const std::string& model = "Scripted")
    {
        server = std::make_unique<Server>(std::move(script));
        Configure(Loopback(server->Port()), model);
        Connect(factory);
    }
    void ConnectToQuietRouter() { ConnectTo({Server::Send("Welcome\r\n"), Server::Hang()}); }

    void WaitForReadings(std::size_t count = 1)
    {
        // The count is the total since the session began, not the number of further readings:
        // after one reading, the next wait asks for 2.
        ASSERT_TRUE(recorder.WaitFor("readings", count)) << testing::PrintToString(recorder.Log());
    }

    // Declared before the factory, which is built from it. Tests change the plan after that and
    // before connecting, and the factory's drivers follow the changed plan.
    CDriverPlan plan;
    CScriptedDriverFactory factory{plan, recorder};
    std::unique_ptr<Server> server;
};

TEST_F(RouterThreadTest, ASessionConnectsLogsInStartsTheTimerAndPollsAtOnce)
{
    // The server checks the bytes that really arrive: one login, the poll made on connecting and
    // the two posted below.
    ConnectTo({Server::Send("Welcome\r\n"), Server::Expect("login\r\npoll\r\npoll\r\npoll\r\n"),
               Server::Hang()});
    WaitForReadings();
    ASSERT_TRUE(thread->PostUpdate());
    WaitForReadings(2);
    ASSERT_TRUE(thread->PostUpdate());
    WaitForReadings(3);
    Quit(CRouterThread::ExitDisconnected);

    EXPECT_EQ(recorder.Log(),
              Join(Connected(), {"driver 1 poll", "readings", "driver 1 poll", "readings",
                                 kHistoryAppDisconnected, "cleared", "timer stop", "ended 4"}));
    EXPECT_TRUE(server->WaitForReceived("login\r\npoll\r\npoll\r\npoll\r\n"));
    const auto readings = recorder.Readings();
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_EQ(readings[0].bytesDown, 100000);
    EXPECT_EQ(readings[2].bytesDown, 300000);
    EXPECT_EQ(readings[2].curDownSpeed, 10000.0); // derived from the two polls before
    // The history copy is the record as the session ended.
    const auto histories = recorder.Histories();
    ASSERT_EQ(histories.size(), 1u);
    EXPECT_EQ(histories[0].bytesDown, 300000);
    EXPECT_EQ(histories[0].ipAddress, "10.0.0.1");
    EXPECT_FALSE(recorder.TimerRuns());
}

// How each way a session ends shows in the order of events, with the main window answering a
// failure by quitting with its code.
struct SEndCase
{
    const char* name;
    std::function<void(RouterThreadTest&)> run;
    Log expected;
};

void PrintTo(const SEndCase& endCase, std::ostream* out)
{
    *out << endCase.name;
}

// The place of "timer stop" shows how far a session got. A failure before the timer was started
// stops it before reporting the failure; once polling has begun, the failure is reported first and
// the stop comes last. A history entry needs readings or at least a first poll, so failures while
// connecting or logging in leave none.
const SEndCase kEndCases[] = {
    {"UnknownModel",
     [](RouterThreadTest& s) {
         // The model is turned down before anything else is set up, so not even a timer stop is
         // logged.
         s.ConnectTo({Server::Hang()}, CScriptedDriverFactory::kUnknownModel);
         s.AnswerFailure(CRouterThread::ExitConnectFailed);
     },
     {"failure 2", "ended 2"}},
    {"ConnectRefused",
     [](RouterThreadTest& s) {
         s.Configure(RouterThreadTest::Loopback(ClosedPort()), "Scripted");
         s.Connect(s.factory);
         s.AnswerFailure(CRouterThread::ExitConnectFailed);
     },
     {"timer stop", "failure 2", "ended 2"}},
    {"ColonWithoutPortKeepsTheColonInTheHost",
     [](RouterThreadTest& s) {
         // With no digits after the colon there is no port to split off; the colon stays in the
         // host name, and connecting to that fails.
         s.Configure("127.0.0.1:", "Scripted");
         s.Connect(s.factory);
         s.AnswerFailure(CRouterThread::ExitConnectFailed);
     },
     {"timer stop", "failure 2", "ended 2"}},
    {"NoMemoryForTheSocket",
     [](RouterThreadTest& s) {
         s.server = std::make_unique<Server>(Server::Script{Server::Hang()});
         s.Configure(RouterThreadTest::Loopback(s.server->Port()), "Scripted");
         // The thread is started without connecting, so that the socket maker can be replaced
         // before PostConnect uses it. A null socket takes the same path as a refused connection.
         s.StartThread(s.factory);
         s.thread->SetSocketMaker([]() -> CRouterSocket* { return nullptr; });
         ASSERT_TRUE(s.thread->PostConnect());
         s.AnswerFailure(CRouterThread::ExitConnectFailed);
     },
     {"timer stop", "failure 2", "ended 2"}},
    {"BannerWithSubnegotiation",
     [](RouterThreadTest& s) {
         // The session fails while it is being initialised, before the driver is asked to log in,
         // so the log has no driver line.
         s.bannerFirst = true;
         s.ConnectTo({Server::Send("\xff\xfa\x18\x01\xff\xf0"), Server::Hang()});
         s.AnswerFailure(CRouterThread::ExitInitFailed);
     },
     {"timer stop", "failure 5", "ended 5"}},
    {"LoginRefused",
     [](RouterThreadTest& s) {
         s.plan.SetLogin(false, true);
         s.ConnectToQuietRouter();
         s.AnswerFailure(CRouterThread::ExitLoginFailed);
     },
     {"driver 1 login admin/secret", "timer stop", "failure 0", "ended 0"}},
    {"CommandModeRefused",
     [](RouterThreadTest& s) {
         // The login itself works here and the step after it is refused. Both give
         // ExitLoginFailed; only the "enter" line tells them apart.
         s.plan.SetLogin(true, false);
         s.ConnectToQuietRouter();
         s.AnswerFailure(CRouterThread::ExitLoginFailed);
     },
     {"driver 1 login admin/secret", "driver 1 enter", "timer stop", "failure 0", "ended 0"}},
    {"FirstPollFails",
     [](RouterThreadTest& s) {
         // The timer is already running when this poll fails, which is why a start and a stop both
         // appear.
         s.plan.QueuePolls({CDriverPlan::PollFail});
         s.ConnectToQuietRouter();
         s.AnswerFailure(CRouterThread::ExitUpdateFailed);
     },
     {"driver 1 login admin/secret", "driver 1 enter", "timer start 10000", "driver 1 poll",
      kHistoryLost, "cleared", "failure 7", "timer stop", "ended 7"}},
    {"LaterPollFails",
     [](RouterThreadTest& s) {
         s.plan.QueuePolls({CDriverPlan::PollOnline, CDriverPlan::PollFail});
         s.ConnectToQuietRouter();
         s.WaitForReadings();
         ASSERT_TRUE(s.thread->PostUpdate());
         s.AnswerFailure(CRouterThread::ExitUpdateFailed);
     },
     Join(Connected(),
          {"driver 1 poll", kHistoryLost, "cleared", "failure 7", "timer stop", "ended 7"})},
    {"RouterClosesBetweenPolls",
     [](RouterThreadTest& s) {
         // No second poll is posted, so the loss is noticed from the closed connection alone and
         // reported with its own code rather than as a failed update.
         s.ConnectTo({Server::Expect("poll"), Server::Close()});
         s.AnswerFailure(CRouterThread::ExitConnectionLost);
     },
     Join(Connected(), {kHistoryLost, "cleared", "failure 3", "timer stop", "ended 3"})},
    {"RouterResetsBetweenPolls",
     [](RouterThreadTest& s) {
         s.ConnectTo({Server::Expect("poll"), Server::Reset()});
         s.AnswerFailure(CRouterThread::ExitConnectionLost);
     },
     Join(Connected(), {kHistoryLost, "cleared", "failure 3", "timer stop", "ended 3"})},
    {"RouterClosesAsAPollFails",
     [](RouterThreadTest& s) {
         // The poll fails first; the close that follows is not reported as a second failure.
         s.plan.QueuePolls({CDriverPlan::PollOnline, CDriverPlan::PollFail});
         s.ConnectTo({Server::Expect("poll\r\npoll"), Server::Close()});
         s.WaitForReadings();
         ASSERT_TRUE(s.thread->PostUpdate());
         ASSERT_TRUE(s.server->WaitForReceived("poll\r\npoll"));
         // Gives the server's close time to reach the thread before the quit is posted; a second
         // failure would then show in the log.
         std::this_thread::sleep_for(100ms);
         s.AnswerFailure(CRouterThread::ExitUpdateFailed);
     },
     Join(Connected(),
          {"driver 1 poll", kHistoryLost, "cleared", "failure 7", "timer stop", "ended 7"})},
    {"RestartRefused",
     [](RouterThreadTest& s) {
         // A refused restart clears the display and fails, but adds no history entry, unlike a
         // failed poll.
         s.plan.SetRestart(false);
         s.ConnectToQuietRouter();
         s.WaitForReadings();
         ASSERT_TRUE(s.thread->PostRestartRouter());
         s.AnswerFailure(CRouterThread::ExitRestartFailed);
     },
     Join(Connected(), {"driver 1 restart", "cleared", "failure 6", "timer stop", "ended 6"})},
    {"UserCloses",
     [](RouterThreadTest& s) {
         s.ConnectToQuietRouter();
         s.WaitForReadings();
         // The exit code chooses the history text: ExitClosed gives the application-closed entry
         // here, ExitDisconnected the disconnected one in the next case.
         s.Quit(CRouterThread::ExitClosed);
     },
     Join(Connected(), {kHistoryAppClosed, "cleared", "timer stop", "ended 1"})},
    {"UserDisconnects",
     [](RouterThreadTest& s) {
         s.ConnectToQuietRouter();
         s.WaitForReadings();
         s.Quit(CRouterThread::ExitDisconnected);
     },
     Join(Connected(), {kHistoryAppDisconnected, "cleared", "timer stop", "ended 4"})},
    {"QuitBeforeAnyConnect",
     [](RouterThreadTest& s) {
         // With no connection there is nothing to record, yet the end still clears the display and
         // stops the timer.
         s.StartThread(s.factory);
         s.Quit(CRouterThread::ExitClosed);
     },
     {"cleared", "timer stop", "ended 1"}},
};

class RouterThreadEnds : public RouterThreadTest, public testing::WithParamInterface<SEndCase>
{
};

TEST_P(RouterThreadEnds, InTheOrderOfItsPath)
{
    // The case works on this very fixture. A fatal assertion inside it only leaves the case's
    // function, so the log is compared in any event and shows how far the session came.
    GetParam().run(*this);
    EXPECT_EQ(recorder.Log(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, RouterThreadEnds, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<SEndCase>& test) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and needs them unique, which a new case must respect.
                             return std::string(test.param.name);
                         });

TEST_F(RouterThreadTest, AfterAFailureOnlyTheQuitIsObeyed)
{
    plan.QueuePolls({CDriverPlan::PollFail});
    ConnectToQuietRouter();
    // The log has to be copied after this entry; taken earlier, it would lack the stop and the
    // final comparison would fail.
    ASSERT_TRUE(recorder.WaitFor("timer stop")); // the failure's last step
    const Log atFailure = recorder.Log();
    EXPECT_TRUE(thread->PostUpdate());
    EXPECT_TRUE(thread->PostResetActivity());
    EXPECT_TRUE(thread->PostRestartRouter());
    EXPECT_TRUE(thread->PostReconnect());
    EXPECT_TRUE(thread->PostConnect());
    // Requests are handled in the order posted, so the five above have been passed over by the
    // time the end is logged.
    Quit(CRouterThread::ExitUpdateFailed);
    // No second history entry and no further work, only the end.
    EXPECT_EQ(recorder.Log(), Join(atFailure, {"ended 7"}));
}

TEST_F(RouterThreadTest, NothingIsObeyedAfterTheQuit)
{
    ConnectToQuietRouter();
    WaitForReadings();
    // Long enough for the requests below to be posted while the thread is still waiting for the
    // router.
    thread->SetRestartWait(1000);
    ASSERT_TRUE(thread->PostRestartRouter());
    ASSERT_TRUE(recorder.WaitFor("cleared"));
    // Queued while the thread waits for the router, so the thread is sure to be there: the
    // quit's own end request goes behind these, which are then ignored.
    ASSERT_TRUE(thread->PostQuit(CRouterThread::ExitDisconnected));
    ASSERT_TRUE(thread->PostUpdate());
    ASSERT_TRUE(thread->PostResetActivity());
    ASSERT_TRUE(thread->PostQuit(CRouterThread::ExitClosed));
    ASSERT_TRUE(end->WaitFor(10000));
    // The first quit decides the code: the later ExitClosed would have given 1.
    EXPECT_EQ(end->Wait(), CRouterThread::ExitDisconnected);
    // The quit signal cuts the restart wait short, and no reconnect follows, without a failure;
    // there is no record of a connection, so no history entry either.
    EXPECT_EQ(recorder.LogFrom("driver 1 restart"),
              (Log{"driver 1 restart", "timer stop", "history 129", "cleared", "cleared",
                   "timer stop", "ended 4"}));
}

TEST_F(RouterThreadTest, ARestartWaitsThenPollsANewConnectionWithANewDriverAndRecord)
{
    ConnectToQuietRouter();
    WaitForReadings();
    ASSERT_TRUE(thread->PostUpdate());
    WaitForReadings(2);
    // Taken before the request is posted, so the measured time includes the whole restart wait.
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(thread->PostRestartRouter());
    ASSERT_TRUE(recorder.WaitFor("cleared"));
    // Ticks wait while the router restarts, and do not pile up.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(thread->PostUpdate());
    ASSERT_TRUE(recorder.WaitFor("driver 2 login admin/secret"));
    const auto waited = std::chrono::steady_clock::now() - began;
    // Two readings came before the restart. The third is the new connection's own poll, and the
    // fourth answers the five waiting ticks together.
    WaitForReadings(4);
    // Leaves time for surplus polls to run, so that they would appear in the log compared below.
    std::this_thread::sleep_for(100ms);
    Quit(CRouterThread::ExitClosed);

    EXPECT_GE(waited, std::chrono::milliseconds(kShortRestartWaitMs));
    EXPECT_EQ(
        recorder.LogFrom("driver 1 restart"),
        Join(Join({"driver 1 restart", "timer stop", kHistoryClosed, "cleared"}, Connected(2)),
             {"driver 2 poll", "readings", kHistoryAppClosed, "cleared", "timer stop", "ended 1"}));
    EXPECT_TRUE(HasConnections(*server, 2));
    // "Connection Closed" carries the first connection's figures ...
    const auto histories = recorder.Histories();
    ASSERT_EQ(histories.size(), 2u);
    // The scripted address ends in the driver's number, which shows that this entry belongs to the
    // connection before the restart.
    EXPECT_EQ(histories[0].ipAddress, "10.0.0.1");
    EXPECT_EQ(histories[0].bytesDown, 200000);
    // ... and the first poll after it is the first reading of a fresh record.
    const auto readings = recorder.Readings();
    ASSERT_EQ(readings.size(), 4u);
    EXPECT_EQ(readings[2].ipAddress, "10.0.0.2");
    EXPECT_EQ(readings[2].bytesDown, 100000);
    // A speed needs two polls of the same record, so -1 shows that nothing was carried over from
    // the first connection.
    EXPECT_EQ(readings[2].curDownSpeed, -1.0);
    EXPECT_EQ(readings[2].maxDownSpeed, -1.0);
}

TEST_F(RouterThreadTest, AReconnectUsesTheChangedSettingsAndRecordsNoHistory)
{
    ConnectToQuietRouter();
    WaitForReadings();
    Server second(
        {Server::Send("Hello again\r\n"), Server::Expect("login\r\npoll\r\n"), Server::Hang()});
    // Changes the settings the thread was bound to, so it must come before the reconnect is
    // posted. The interval of 5 seconds shows up as a timer start of 5000.
    Configure(Loopback(second.Port()), "Scripted", "operator", "n3w", 5);
    ASSERT_TRUE(thread->PostReconnect());
    WaitForReadings(2);
    Quit(CRouterThread::ExitDisconnected);

    // Between "cleared" and the second login there is only the timer stop: a history entry would
    // stand before "cleared", as in a restart, and is ruled out by the check of the log's later
    // part only from there on.
    EXPECT_EQ(recorder.LogFrom("cleared"),
              (Log{"cleared", "timer stop", "driver 2 login operator/n3w", "driver 2 enter",
                   "timer start 5000", "driver 2 poll", "readings", kHistoryAppDisconnected,
                   "cleared", "timer stop", "ended 4"}));
    EXPECT_TRUE(HasConnections(second, 1));
    EXPECT_TRUE(second.WaitForReceived("login\r\npoll\r\n"));
}

TEST_F(RouterThreadTest, AConnectionThatEndsIsRecordedBeforeTheReadingsThatShowIt)
{
    plan.QueuePolls({CDriverPlan::PollOnline, CDriverPlan::PollOnline, CDriverPlan::PollOffline});
    ConnectToQuietRouter();
    // Connecting makes the first poll and this loop adds two, each posted after the reading before
    // it has arrived, so the third poll is the offline one.
    for (std::size_t polls = 1; polls < 3; ++polls) {
        WaitForReadings(polls);
        ASSERT_TRUE(thread->PostUpdate());
    }
    WaitForReadings(3);
    Quit(CRouterThread::ExitClosed);

    EXPECT_EQ(
        recorder.LogFrom("driver 1 poll"),
        (Log{"driver 1 poll", "readings", "driver 1 poll", "readings", "driver 1 poll",
             kHistoryClosed, "readings", kHistoryAppClosed, "cleared", "timer stop", "ended 1"}));
    const auto histories = recorder.Histories();
    ASSERT_EQ(histories.size(), 2u);
    // Two online polls of 100,000 bytes each. The entry is made before the offline reading goes
    // into the record, which would otherwise spoil these figures.
    EXPECT_EQ(histories[0].bytesDown, 200000); // the ended connection's own figures
    EXPECT_TRUE(histories[0].IsStatsValid());
    EXPECT_FALSE(recorder.Readings()[2].connected);
}

TEST_F(RouterThreadTest, ResetActivityForgetsTheExtremesAndShowsTheRecord)
{
    ConnectToQuietRouter();
    WaitForReadings();
    ASSERT_TRUE(thread->PostUpdate());
    WaitForReadings(2);
    // The thread shows the record again without asking the router, so the third reading keeps the
    // 200,000 bytes of the second.
    ASSERT_TRUE(thread->PostResetActivity());
    WaitForReadings(3);
    const auto readings = recorder.Readings();
    EXPECT_EQ(readings[1].maxDownSpeed, 10000.0);
    EXPECT_EQ(readings[2].maxDownSpeed, -1.0);
    EXPECT_EQ(readings[2].minDownSpeed, -1.0);
    EXPECT_EQ(readings[2].bytesDown, 200000);
    EXPECT_EQ(recorder.Count("driver 1 poll"), 2u); // no poll of its own
}

TEST_F(RouterThreadTest, TimerCallsAreRepeatedUntilTheyWork)
{
    recorder.RefuseTimer(3, 2);
    ConnectToQuietRouter();
    WaitForReadings();
    // The recorder turned down the first timer calls, so a running timer means that the start was
    // repeated; after the quit the same holds for the stop.
    EXPECT_TRUE(recorder.TimerRuns());
    Quit(CRouterThread::ExitDisconnected);
    EXPECT_FALSE(recorder.TimerRuns());
}

TEST_F(RouterThreadTest, OnlyTheFirstBindCountsAndASecondConnectChangesNothing)
{
    server = std::make_unique<Server>(Server::Script{Server::Hang()});
    Configure(Loopback(server->Port()), "Scripted");
    StartThread(factory);
    CSessionRecorder other;
    CDriverPlan otherPlan;
    CScriptedDriverFactory otherFactory(otherPlan, other);
    // The thread is already bound to the fixture's factory and recorder. If this second call took
    // effect, entries would land in the other log, which must stay empty.
    thread->Bind(&otherFactory, &other, &settings, &other);
    ASSERT_TRUE(thread->PostConnect());
    ASSERT_TRUE(thread->PostConnect());
    WaitForReadings();
    Quit(CRouterThread::ExitClosed);
    EXPECT_TRUE(other.Log().empty());
    EXPECT_EQ(recorder.Count("driver 1 login admin/secret"), 1u);
    EXPECT_EQ(recorder.Count("driver 2 login admin/secret"), 0u);
    // HasConnections returns as soon as it sees one connection, so a second one needs this time to
    // arrive and be counted.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(HasConnections(*server, 1));
}

struct SAddressCase
{
    const char* address;
    const char* host;
    unsigned short port;
};

void PrintTo(const SAddressCase& addressCase, std::ostream* out)
{
    *out << '"' << addressCase.address << '"';
}

class AddressSplitTest : public testing::TestWithParam<SAddressCase>
{
};

TEST_P(AddressSplitTest, SplitsAtTheLastColonOnlyBeforeADecimalPort)
{
    // Values that no case expects, so that an output left unwritten is noticed, even for the empty
    // address.
    std::string host = "stale";
    unsigned short port = 1;
    CRouterThread::SplitAddress(GetParam().address, host, port);
    EXPECT_EQ(host, GetParam().host);
    EXPECT_EQ(port, GetParam().port);
}

// Without a usable port the whole address is the host and the port is 23, the telnet default.
// "a:b:2323" splits at its last colon into "a:b" and 2323. The twenty-digit number exceeds even 64
// bits, so the range check must not be fooled by an overflow while the digits are read.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressSplitTest,
    testing::Values(SAddressCase{"192.168.1.1", "192.168.1.1", 23},
                    SAddressCase{"router.lan:2323", "router.lan", 2323},
                    SAddressCase{"router.lan:", "router.lan:", 23},
                    SAddressCase{"router.lan:telnet", "router.lan:telnet", 23},
                    SAddressCase{"router.lan:23a", "router.lan:23a", 23},
                    SAddressCase{"a:b:2323", "a:b", 2323},
                    SAddressCase{"router.lan:65535", "router.lan", 65535},
                    // Beyond the port range it is no port, rather than another port.
                    SAddressCase{"router.lan:65536", "router.lan:65536", 23},
                    SAddressCase{"router.lan:99999999999999999999",
                                 "router.lan:99999999999999999999", 23},
                    SAddressCase{"", "", 23}, SAddressCase{":8023", "", 8023}));

} // namespace
