// The exporter's sessions against the router simulator over loopback: several routers of
// several dialects at once, one that refuses or hangs, reconnection after a router went away.
#include "tests/exporter/HttpClient.h"
#include "tests/exporter/ProgramProcess.h"
#include "tests/support/ScriptedFailures.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"
#include "tests/upnp/FakeGateway.h"
#include "tools/exporter/ConfigReader.h"
#include "tools/exporter/Exporter.h"
#include "tools/exporter/ExporterLog.h"
#include "tools/exporter/FailureReasons.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kWaitStep = 50ms;

// The value of the sample whose name and labels begin the line, if the text has one.
std::optional<double> Sample(const std::string& text, const std::string& series)
{
    const auto at = text.find("\n" + series + " ");
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtod(text.c_str() + at + series.size() + 2, nullptr);
}

std::string Series(const std::string& name, const std::string& router, const std::string& model,
                   const std::string& extra = std::string())
{
    return name + "{router=\"" + router + "\",model=\"" + model + "\"" + extra + "}";
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(kWaitStep);
    }
    return done();
}

// A loopback port that refuses connections: bound, never listening, held while the object
// lives so that nobody else takes it.
class CRefusingPort
{
public:
    CRefusingPort() : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
    }
    ~CRefusingPort() { close(fd); }
    unsigned short Port() const { return port; }

private:
    int fd;
    unsigned short port = 0;
};

std::string RouterSection(const std::string& name, const std::string& model, unsigned short port,
                          const std::string& password, int interval = 1)
{
    return "[router " + name + "]\nmodel = " + model +
           "\naddress = 127.0.0.1:" + std::to_string(port) +
           "\nusername = admin\npassword = " + password +
           "\ninterval = " + std::to_string(interval) + "\n\n";
}

std::vector<std::string> Router(const std::string& model, const std::string& password)
{
    return {"--model", model, "--user", "admin", "--password", password};
}

// The reconnection waits on a clock a hundred times faster than the real one, from now on: 10 s
// pass in 100 ms.
void HundredfoldWaits(CRouterMonitor& monitor)
{
    const auto start = std::chrono::steady_clock::now();
    monitor.SetWaitClock(
        [start] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                (std::chrono::steady_clock::now() - start) * 100);
        },
        1ms);
}

TEST(ExporterSessionTest, ThreeDialectsOneRefusingTwoUpOneDownAndCountersGrow)
{
    CSimulatorProcess home(Router("SAR703", "home-Q7x"));
    CSimulatorProcess office(Router("NetGear DM602", "office-Z9k"));
    CRefusingPort refusing;
    ASSERT_TRUE(home.Running() && office.Running());
    ASSERT_NE(refusing.Port(), 0);
    CTempDir folder;
    const std::string config = folder.File("exporter.ini");
    CTempDir::WriteFile(
        config, RouterSection("home", "SAR703", home.Port(), "home-Q7x") +
                    RouterSection("office", "NetGear DM602", office.Port(), "office-Z9k") +
                    RouterSection("cellar", "ASUS AAM6000EV", refusing.Port(), "cellar-P4m"));
    CExporterProcess exporter(config);
    ASSERT_NE(exporter.Port(), 0);

    const std::string homeUp = Series("corvalink_up", "home", "SAR703");
    const std::string officeUp = Series("corvalink_up", "office", "NetGear DM602");
    const std::string cellarUp = Series("corvalink_up", "cellar", "ASUS AAM6000EV");
    std::string first;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = CHttpClient::Get(exporter.Port(), "/metrics").body;
            return Sample(first, homeUp) == 1.0 && Sample(first, officeUp) == 1.0 &&
                   Sample(first, Series("corvalink_poll_failures_total", "cellar", "ASUS AAM6000EV",
                                        ",reason=\"connect_failed\"")) >= 1.0;
        },
        10s))
        << first;
    EXPECT_EQ(Sample(first, cellarUp), 0.0);
    EXPECT_EQ(first.find(Series("corvalink_ppp_up", "cellar", "ASUS AAM6000EV")),
              std::string::npos);

    // Two polls later the routers' counters have grown.
    std::this_thread::sleep_for(2200ms);
    const std::string second = CHttpClient::Get(exporter.Port(), "/metrics").body;
    for (const auto& [router, model] :
         {std::pair<std::string, std::string>{"home", "SAR703"}, {"office", "NetGear DM602"}}) {
        for (const char* direction : {",direction=\"down\"", ",direction=\"up\""}) {
            const std::string counter =
                Series("corvalink_transferred_bytes_total", router, model, direction);
            ASSERT_TRUE(Sample(first, counter) && Sample(second, counter)) << counter;
            EXPECT_GT(*Sample(second, counter), *Sample(first, counter)) << counter;
        }
        const std::string polled = Series("corvalink_last_poll_timestamp_seconds", router, model);
        EXPECT_GT(*Sample(second, polled), *Sample(first, polled)) << polled;
    }
    EXPECT_EQ(Sample(second, cellarUp), 0.0);

    EXPECT_EQ(exporter.Stop(), 0);
    const std::string log = exporter.Log();
    EXPECT_NE(log.find("router home: connected to SAR703 at 127.0.0.1:"), std::string::npos);
    EXPECT_NE(log.find("router office: connected to NetGear DM602 at 127.0.0.1:"),
              std::string::npos);
    EXPECT_NE(log.find("router cellar: failed: Connecting to the router failed. "
                       "(connect_failed)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("router cellar: reconnecting in "), std::string::npos);
    for (const char* password : {"home-Q7x", "office-Z9k", "cellar-P4m"})
        EXPECT_EQ(log.find(password), std::string::npos) << log;
}

TEST(ExporterSessionTest, AUpnpGatewayByItsAliasWithoutPasswordAndWhatItDoesNotCarryLeftOut)
{
    CFakeGateway gateway;
    ASSERT_NE(gateway.Port(), 0);
    CTempDir folder;
    const std::string config = folder.File("exporter.ini");
    CTempDir::WriteFile(config, "[router gw]\nmodel = upnp\naddress = " + gateway.DescriptionUrl() +
                                    "\ninterval = 1\n");
    CExporterProcess exporter(config);
    ASSERT_NE(exporter.Port(), 0);
    const std::string model = "Any router (UPnP IGD)";
    std::string metrics;
    ASSERT_TRUE(WaitUntil(
        [&] {
            metrics = CHttpClient::Get(exporter.Port(), "/metrics").body;
            return Sample(metrics, Series("corvalink_up", "gw", model)) == 1.0;
        },
        10s))
        << metrics;
    EXPECT_EQ(Sample(metrics, Series("corvalink_transferred_bytes_total", "gw", model,
                                     ",direction=\"down\"")),
              1000.0);
    EXPECT_EQ(Sample(metrics,
                     Series("corvalink_transferred_bytes_total", "gw", model, ",direction=\"up\"")),
              500.0);
    // The gateway's 8,192,000 bit/s, in SI bytes.
    EXPECT_EQ(Sample(metrics, Series("corvalink_line_rate_bytes_per_second", "gw", model,
                                     ",direction=\"down\"")),
              1024000.0)
        << metrics;
    // Unknown, so not exported at all: never as 0.
    for (const char* absent : {"corvalink_processor_load_ratio", "corvalink_network_load_ratio",
                               "corvalink_router_uptime_seconds"})
        EXPECT_EQ(metrics.find(Series(absent, "gw", model)), std::string::npos) << absent;
    EXPECT_EQ(exporter.Stop(), 0);
}

// The exporter in this process, its log kept in memory.
class CExporterInProcess
{
public:
    explicit CExporterInProcess(const std::string& configText)
        : log([this](const std::string& line) {
              std::lock_guard<std::mutex> guard(lock);
              lines += line + "\n";
          })
    {
        SExporterConfig config = CConfigReader::Parse(configText, "test.ini", std::string());
        CListenAddress::Parse("127.0.0.1:0", listen);
        exporter = std::make_unique<CExporter>(config, listen, log);
    }
    ~CExporterInProcess() { exporter->Stop(); }

    std::string Lines()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
    SRouterStatus Status(std::size_t router) const
    {
        return exporter->Monitors()[router]->GetStatus();
    }

    std::unique_ptr<CExporter> exporter;

private:
    std::mutex lock;
    std::string lines;
    CExporterLog log;
    CListenAddress listen;
};

TEST(ExporterSessionTest, ARouterThatHangsHoldsBackNoOther)
{
    CSimulatorProcess home(Router("SAR703", "secret"));
    // Takes the connection and never says a word: the session waits for the banner.
    CScriptedServer silent({CScriptedServer::Hang()});
    ASSERT_TRUE(home.Running());
    CExporterInProcess exporter(RouterSection("silent", "SAR705", silent.Port(), "x") +
                                RouterSection("home", "SAR703", home.Port(), "secret"));
    // The silent router's wait for its banner lasts 4.5 s instead of 15 s.
    exporter.exporter->Monitors()[0]->SetDriverClock(
        [](std::chrono::milliseconds) { return std::chrono::milliseconds(15); });
    std::string error;
    ASSERT_TRUE(exporter.exporter->Start(error)) << error;

    ASSERT_TRUE(WaitUntil([&] { return exporter.Status(1).up; }, 5s));
    const double firstPoll = exporter.Status(1).lastPollTimestampSeconds;
    ASSERT_TRUE(WaitUntil(
        [&] { return exporter.Status(1).lastPollTimestampSeconds >= firstPoll + 1.5; }, 5s));
    // Meanwhile the silent one is still waiting for its banner.
    const SRouterStatus silentStatus = exporter.Status(0);
    EXPECT_FALSE(silentStatus.up);
    EXPECT_EQ(silentStatus.failures[3], 0u); // init_failed
    EXPECT_EQ(silent.Connections(), 1);
}

TEST(ExporterSessionTest, ARouterThatWentAwayIsReconnectedWithGrowingWaits)
{
    CSimulatorProcess home(
        {"--model", "SAR703", "--password", "secret", "--restart-downtime-ms", "1500"});
    ASSERT_TRUE(home.Running());
    CExporterInProcess exporter(RouterSection("home", "SAR703", home.Port(), "secret"));
    HundredfoldWaits(*exporter.exporter->Monitors()[0]);
    std::string error;
    ASSERT_TRUE(exporter.exporter->Start(error)) << error;
    ASSERT_TRUE(WaitUntil([&] { return exporter.Status(0).up; }, 5s));

    // The router reboots and refuses connections for a while.
    ASSERT_TRUE(home.Command("restart"));
    ASSERT_TRUE(WaitUntil([&] { return !exporter.Status(0).up; }, 5s));
    ASSERT_TRUE(WaitUntil([&] { return exporter.Status(0).up; }, 10s)) << exporter.Lines();

    const SRouterStatus status = exporter.Status(0);
    const std::string lines = exporter.Lines();
    // The session that was cut off, then refusals while the router was down; each failure is
    // counted and logged once.
    std::uint64_t counted = 0;
    for (const std::uint64_t failures : status.failures)
        counted += failures;
    std::uint64_t logged = 0;
    for (auto at = lines.find(": failed: "); at != std::string::npos;
         at = lines.find(": failed: ", at + 1))
        ++logged;
    EXPECT_EQ(status.failures[0], 0u) << lines; // no login failure
    EXPECT_GE(status.failures[1], 1u) << lines; // refused while it restarted
    EXPECT_EQ(counted, logged) << lines;
    // Each wait doubles the one before: 10 s (spread by a tenth), then 20 s, then 40 s.
    const auto first = lines.find("router home: reconnecting in ");
    ASSERT_NE(first, std::string::npos) << lines;
    const auto second = lines.find("router home: reconnecting in ", first + 1);
    ASSERT_NE(second, std::string::npos) << lines;
    const double firstWait = std::strtod(lines.c_str() + first + 29, nullptr);
    const double secondWait = std::strtod(lines.c_str() + second + 29, nullptr);
    EXPECT_NEAR(firstWait, 10.0, 1.1) << lines;
    EXPECT_NEAR(secondWait, 20.0, 2.1) << lines;
    // The success reset the schedule: two "connected" lines, the second after the refusals.
    const auto reconnected = lines.rfind("router home: connected to SAR703");
    EXPECT_GT(reconnected, second) << lines;

    // The next drop starts again from the first wait, not from where the last one ended.
    ASSERT_TRUE(home.Command("restart"));
    ASSERT_TRUE(WaitUntil([&] { return !exporter.Status(0).up; }, 5s));
    ASSERT_TRUE(WaitUntil([&] { return exporter.Status(0).up; }, 10s)) << exporter.Lines();
    const std::string later = exporter.Lines();
    const auto next = later.find("router home: reconnecting in ", reconnected);
    ASSERT_NE(next, std::string::npos) << later;
    EXPECT_NEAR(std::strtod(later.c_str() + next + 29, nullptr), 10.0, 1.1) << later;
}

// A router that takes the connection and never says a word again, at its login or in the
// middle of a session, fails as "timeout": an alert on a wrong password stays quiet for it.
TEST(ExporterSessionTest, ARouterThatStopsAnsweringFailsAsATimeoutNotALogin)
{
    CScriptedServer silent({CScriptedServer::Hang()});
    CSimulatorProcess home({"--model", "SAR715", "--user", "admin", "--password", "secret"});
    ASSERT_TRUE(home.Running());
    CExporterInProcess exporter(RouterSection("silent", "SAR705", silent.Port(), "x") +
                                RouterSection("home", "SAR715", home.Port(), "secret"));
    // Each wait lasts 300 x 1 ms instead of 15 s; the reconnection waits on a clock a hundred
    // times faster.
    for (const auto& monitor : exporter.exporter->Monitors()) {
        monitor->SetDriverClock(
            [](std::chrono::milliseconds) { return std::chrono::milliseconds(1); });
        HundredfoldWaits(*monitor);
    }
    std::string error;
    ASSERT_TRUE(exporter.exporter->Start(error)) << error;
    constexpr std::size_t kLogin = 0, kTimeout = 5;
    ASSERT_TRUE(WaitUntil([&] { return exporter.Status(0).failures[kTimeout] >= 2; }, 5s))
        << exporter.Lines();
    EXPECT_EQ(exporter.Status(0).failures[kLogin], 0u);
    EXPECT_NE(
        exporter.Lines().find("router silent: failed: The router stopped answering. (timeout)\n"),
        std::string::npos)
        << exporter.Lines();

    // A session that is up meets a router gone silent (stopped, its connection still open):
    // down within the interval and the wait.
    ASSERT_TRUE(WaitUntil([&] { return exporter.Status(1).up; }, 5s)) << exporter.Lines();
    ASSERT_EQ(kill(home.Pid(), SIGSTOP), 0);
    const double lastGood = exporter.Status(1).lastPollTimestampSeconds;
    const bool down = WaitUntil([&] { return !exporter.Status(1).up; }, 5s);
    const double downAt =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const SRouterStatus status = exporter.Status(1);
    kill(home.Pid(), SIGCONT);
    ASSERT_TRUE(down);
    // One interval (1 s) and the wait (0.3 s), with room for the poll's own steps.
    EXPECT_LT(downAt - lastGood, 1.3 + 0.5);
    EXPECT_GE(status.failures[kTimeout], 1u) << exporter.Lines();
    EXPECT_EQ(status.failures[4], 0u) << exporter.Lines(); // update_failed
    EXPECT_EQ(status.failures[kLogin], 0u);
}

// A router that answers, wrongly, is no router that stopped answering: a refused password is a
// login failure, not a timeout.
TEST(ExporterSessionTest, AWrongPasswordIsALoginFailureNotATimeout)
{
    CSimulatorProcess home({"--model", "SAR715", "--user", "admin", "--password", "secret"});
    ASSERT_TRUE(home.Running());
    CExporterInProcess exporter(RouterSection("home", "SAR715", home.Port(), "wrong"));
    exporter.exporter->Monitors()[0]->SetDriverClock(
        [](std::chrono::milliseconds) { return std::chrono::milliseconds(1); });
    std::string error;
    ASSERT_TRUE(exporter.exporter->Start(error)) << error;
    ASSERT_TRUE(WaitUntil([&] { return exporter.Status(0).failures[0] >= 1; }, 5s))
        << exporter.Lines();
    EXPECT_EQ(exporter.Status(0).failures[5], 0u) << exporter.Lines(); // timeout
}

// Behind a router slower than its interval the polls run back to back; each one's time runs
// from the end of the one before, never from the tick that asked for it while that one ran.
TEST(ExporterSessionTest, OverlappingPollsEachReportTheirOwnTime)
{
    // Answers in pieces of 1-7 bytes, 1-20 ms apart: a poll takes well over the 1 s interval.
    CSimulatorProcess home({"--model", "SAR703", "--password", "secret", "--fault", "chunked"});
    ASSERT_TRUE(home.Running());
    CExporterInProcess exporter(RouterSection("home", "SAR703", home.Port(), "secret"));
    std::string error;
    ASSERT_TRUE(exporter.exporter->Start(error)) << error;
    std::vector<std::pair<double, double>> polls; // (ended, took)
    WaitUntil(
        [&] {
            const SRouterStatus status = exporter.Status(0);
            if (status.lastPollTimestampSeconds > 0 &&
                (polls.empty() || polls.back().first != status.lastPollTimestampSeconds))
                polls.emplace_back(status.lastPollTimestampSeconds, status.pollDurationSeconds);
            return polls.size() >= 4;
        },
        20s);
    ASSERT_GE(polls.size(), 4u);
    for (std::size_t i = 2; i < polls.size(); ++i) {
        const double gap = polls[i].first - polls[i - 1].first;
        EXPECT_GT(polls[i].second, 1.0) << "poll " << i << ": not slower than the interval";
        EXPECT_LE(polls[i].second, gap + 0.02)
            << "poll " << i << " took " << polls[i].second << " s in a gap of " << gap << " s";
    }
}

// The exporter as a host of the session runner, over the failures that the window's test runs
// too: each ends with its code and is retried, or not, as there; a refused login whose settings
// never worked is not tried again.
TEST(ExporterSessionTest, TheScriptedFailuresEndWithTheirCodesAndAreRetriedAsInTheWindow)
{
    for (const scripted_failures::SScriptedFailure& failure : scripted_failures::Failures()) {
        SCOPED_TRACE(failure.name);
        std::unique_ptr<CSimulatorProcess> router;
        std::string address = scripted_failures::kNothingListens;
        if (!failure.nothingListens) {
            router = std::make_unique<CSimulatorProcess>(
                scripted_failures::SimulatorArguments(failure), true);
            ASSERT_TRUE(router->Running());
            address = "127.0.0.1:" + std::to_string(router->Port());
        }
        CExporterInProcess exporter(
            "[router r]\nmodel = " + std::string(scripted_failures::kModel) +
            "\naddress = " + address +
            "\nusername = admin\npassword = " + scripted_failures::kPassword + "\ninterval = 1\n");
        CRouterMonitor& monitor = *exporter.exporter->Monitors()[0];
        monitor.SetDriverClock(
            [](std::chrono::milliseconds) { return std::chrono::milliseconds(1); });
        // The waits' clock a thousand times faster than real time.
        const auto start = std::chrono::steady_clock::now();
        monitor.SetWaitClock(
            [start] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                    (std::chrono::steady_clock::now() - start) * 1000);
            },
            1ms);
        std::string error;
        ASSERT_TRUE(exporter.exporter->Start(error)) << error;

        // A router that answers (wrongly, or by closing) never times out.
        const SFailureReason* reason = FindFailureReason(failure.exitCode, false);
        ASSERT_NE(reason, nullptr);
        const std::size_t index = static_cast<std::size_t>(reason - kFailureReasons);
        ASSERT_TRUE(WaitUntil([&] { return exporter.Status(0).failures[index] >= 1; }, 5s))
            << exporter.Lines();
        if (failure.retried) {
            // Another session, which fails alike.
            EXPECT_TRUE(WaitUntil([&] { return exporter.Status(0).failures[index] >= 2; }, 5s))
                << exporter.Lines();
            EXPECT_NE(exporter.Lines().find("router r: reconnecting in "), std::string::npos);
        } else {
            std::this_thread::sleep_for(300ms); // five minutes of the waits' clock
            EXPECT_EQ(exporter.Status(0).failures[index], 1u);
            const std::string lines = exporter.Lines();
            EXPECT_EQ(lines.find("reconnecting in"), std::string::npos) << lines;
            EXPECT_NE(lines.find("router r: not tried again"), std::string::npos) << lines;
        }
        // Every session ended with the failure's code.
        const SRouterStatus status = exporter.Status(0);
        for (std::size_t other = 0; other < status.failures.size(); ++other) {
            if (other == index)
                continue;
            EXPECT_EQ(status.failures[other], 0u) << kFailureReasons[other].label;
        }
    }
}

} // namespace
