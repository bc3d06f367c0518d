// The exporter scraped by a real Prometheus (Debian's, as scripts/setup installs it) over
// loopback, and its exposition checked by promtool.
#include "tests/exporter/HttpClient.h"
#include "tests/exporter/ProgramProcess.h"
#include "tests/exporter/PrometheusServer.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string kPrometheus = "/usr/bin/prometheus";
const std::string kPromtool = "/usr/bin/promtool";
const std::string kQuery = "/api/v1/query?query=corvalink_line_rate_bytes_per_second";
// A console's kbps are SI: 1000 bit/s, 125 bytes/s.
constexpr long kBytesPerKbps = 125;

// Prometheus answered the query with this router's rate in this direction.
bool HasRate(const std::string& answer, const std::string& router, const std::string& direction,
             long bytesPerSecond)
{
    // Labels come sorted: __name__, direction, instance, job, model, router.
    const std::regex series("\"direction\":\"" + direction + "\"[^}]*\"router\":\"" + router +
                            "\"\\},\"value\":\\[[0-9.]+,\"" + std::to_string(bytesPerSecond) +
                            "\"\\]");
    return std::regex_search(answer, series);
}

// A Prometheus of its own is needed: CI installs it with scripts/setup, so its absence is a
// failure, not a reason to skip.
TEST(PrometheusTest, PrometheusScrapesTheRatesOfEveryRouter)
{
    ASSERT_EQ(access(kPrometheus.c_str(), X_OK), 0)
        << kPrometheus << " is missing: run scripts/setup";
    CSimulatorProcess home({"--model", "SAR703", "--password", "secret"});
    CSimulatorProcess office({"--model", "Efficient Networks 5861", "--user", "admin", "--password",
                              "secret", "--down-rate", "4000", "--up-rate", "500"});
    ASSERT_TRUE(home.Running() && office.Running());
    CTempDir folder;
    CTempDir::WriteFile(
        folder.File("exporter.ini"),
        "[router home]\nmodel = SAR703\naddress = 127.0.0.1:" + std::to_string(home.Port()) +
            "\npassword = secret\ninterval = 1\n\n[router office]\n"
            "model = Efficient Networks 5861\naddress = 127.0.0.1:" +
            std::to_string(office.Port()) +
            "\nusername = admin\npassword = secret\ninterval = 1\n");
    CExporterProcess exporter(folder.File("exporter.ini"));
    ASSERT_NE(exporter.Port(), 0);

    CTempDir::WriteFile(folder.File("prometheus.yml"), "global:\n"
                                                       "  scrape_interval: 1s\n"
                                                       "  evaluation_interval: 1s\n"
                                                       "scrape_configs:\n"
                                                       "  - job_name: corvalink\n"
                                                       "    static_configs:\n"
                                                       "      - targets: ['127.0.0.1:" +
                                                           std::to_string(exporter.Port()) +
                                                           "']\n");
    const unsigned short apiPort = CPrometheusServer::FreePort();
    ASSERT_NE(apiPort, 0);
    CProgramProcess prometheus(kPrometheus,
                               {"--config.file=" + folder.File("prometheus.yml"),
                                "--storage.tsdb.path=" + folder.File("data"),
                                "--web.listen-address=127.0.0.1:" + std::to_string(apiPort)});
    ASSERT_TRUE(prometheus.Started());

    // The simulator's rates in kbps as SI bytes per second, as Prometheus stored them.
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + 60s;
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(250ms);
        answer = CHttpClient::Get(apiPort, kQuery, 2000).body;
        seen = HasRate(answer, "home", "down", 8128 * kBytesPerKbps) &&
               HasRate(answer, "home", "up", 832 * kBytesPerKbps) &&
               HasRate(answer, "office", "down", 4000 * kBytesPerKbps) &&
               HasRate(answer, "office", "up", 500 * kBytesPerKbps);
    }
    EXPECT_TRUE(seen) << answer << "\n" << prometheus.Log();
    const int status = prometheus.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << prometheus.Log();
}

TEST(PrometheusTest, PromtoolAcceptsTheExposition)
{
    ASSERT_EQ(access(kPromtool.c_str(), X_OK), 0) << kPromtool << " is missing: run scripts/setup";
    CSimulatorProcess home({"--model", "SAR715", "--user", "admin", "--password", "secret"});
    ASSERT_TRUE(home.Running());
    CTempDir folder;
    CTempDir::WriteFile(
        folder.File("exporter.ini"),
        "[router home]\nmodel = SAR715\naddress = 127.0.0.1:" + std::to_string(home.Port()) +
            "\nusername = admin\npassword = secret\n\n[router gone]\n"
            "model = SAR703\naddress = 127.0.0.1:1\npassword = x\n");
    CExporterProcess exporter(folder.File("exporter.ini"));
    ASSERT_NE(exporter.Port(), 0);
    std::string metrics;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (metrics.find("corvalink_line_rate_bytes_per_second{") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms);
        metrics = CHttpClient::Get(exporter.Port(), "/metrics").body;
    }
    CTempDir::WriteFile(folder.File("metrics.txt"), metrics);
    const std::string command = kPromtool + " check metrics < " + folder.File("metrics.txt") +
                                " > " + folder.File("promtool.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    const std::string report = CTempDir::ReadFile(folder.File("promtool.txt"));
    // It parses the whole text, the exporter's own and process figures too, and has nothing to
    // say: any remark (status 3) or a parse error (status 1) fails.
    EXPECT_NE(metrics.find("\nprocess_open_fds "), std::string::npos) << metrics;
    EXPECT_EQ(report, "") << metrics;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
}

} // namespace

namespace {

// The byte counter's true growth: the simulator's down-speed, bytes per second.
constexpr double kDownBytesPerSecond = 125000; // 1 Mbit/s

// Two routers that Prometheus scrapes every second while the exporter's own timer polls them
// only every 7 s; the dashboard's and the accuracy test's queries run against it.
class PrometheusScrapeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        home = new CSimulatorProcess({"--model", "SAR703", "--password", "secret", "--down-speed",
                                      std::to_string(static_cast<long>(kDownBytesPerSecond))});
        office =
            new CSimulatorProcess({"--model", "SAR715", "--user", "admin", "--password", "secret"});
        folder = new CTempDir();
        CTempDir::WriteFile(
            folder->File("exporter.ini"),
            "[router home]\nmodel = SAR703\naddress = 127.0.0.1:" + std::to_string(home->Port()) +
                "\npassword = secret\ninterval = 7\n\n[router office]\n"
                "model = SAR715\naddress = 127.0.0.1:" +
                std::to_string(office->Port()) +
                "\nusername = admin\npassword = secret\ninterval = 7\n");
        exporter = new CExporterProcess(folder->File("exporter.ini"));
        prometheus = new CPrometheusServer("  scrape_interval: 1s\n  evaluation_interval: 1s\n",
                                           "  - job_name: corvalink\n"
                                           "    static_configs:\n"
                                           "      - targets: ['127.0.0.1:" +
                                               std::to_string(exporter->Port()) + "']\n");
    }
    static void TearDownTestSuite()
    {
        delete prometheus;
        delete exporter;
        delete folder;
        delete office;
        delete home;
    }
    void SetUp() override
    {
        ASSERT_EQ(access(CPrometheusServer::kProgram, X_OK), 0)
            << CPrometheusServer::kProgram << " is missing: run scripts/setup";
        ASSERT_TRUE(home->Running() && office->Running());
        ASSERT_NE(exporter->Port(), 0);
        ASSERT_TRUE(prometheus->Started());
    }

    // Waits until `expression` has a value for every one of `series` results.
    static std::string WaitForResults(const std::string& expression, std::size_t results,
                                      std::chrono::seconds timeout = 30s)
    {
        std::string answer;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            answer = prometheus->Query(expression);
            if (CPrometheusServer::Values(answer).size() >= results)
                break;
            std::this_thread::sleep_for(250ms);
        }
        return answer;
    }

    static CSimulatorProcess* home;
    static CSimulatorProcess* office;
    static CTempDir* folder;
    static CExporterProcess* exporter;
    static CPrometheusServer* prometheus;
};

CSimulatorProcess* PrometheusScrapeTest::home = nullptr;
CSimulatorProcess* PrometheusScrapeTest::office = nullptr;
CTempDir* PrometheusScrapeTest::folder = nullptr;
CExporterProcess* PrometheusScrapeTest::exporter = nullptr;
CPrometheusServer* PrometheusScrapeTest::prometheus = nullptr;

// A scrape brings figures of its own moment, whatever the exporter's poll interval: with the
// polls 7 s apart and the scrapes 1 s apart, a 4 s rate still gives the router's exact speed.
// (The full form, 15 s and 60 s scrapes over [1m] and [5m], is bench/exporter_scrape.py.)
TEST_F(PrometheusScrapeTest, ARateOverAFewScrapesIsTheRoutersSpeed)
{
    const std::string rate =
        "rate(corvalink_transferred_bytes_total{router=\"home\",direction=\"down\"}[4s])";
    // Six scrapes in: the window holds four or five samples from here on.
    ASSERT_FALSE(CPrometheusServer::Values(
                     WaitForResults("count_over_time(corvalink_up{router=\"home\"}[6s]) >= 6", 1))
                     .empty())
        << prometheus->Log();
    std::vector<double> seen;
    for (int i = 0; i < 6; ++i) {
        const std::vector<double> values = CPrometheusServer::Values(prometheus->Query(rate));
        ASSERT_EQ(values.size(), 1u) << prometheus->Query(rate);
        seen.push_back(values[0]);
        std::this_thread::sleep_for(700ms);
    }
    for (const double value : seen)
        EXPECT_NEAR(value, kDownBytesPerSecond, kDownBytesPerSecond * 0.02);
}

// Each of a Grafana variable's forms as the dashboard uses it, with what Grafana puts there.
std::string WithGrafanaVariables(std::string expression)
{
    const std::pair<std::string, std::string> variables[] = {
        {"$__rate_interval", "4s"}, {"$__range", "1m"}, {"$router", ".*"}, {"$job", ".*"}};
    for (const auto& [name, value] : variables) {
        for (auto at = expression.find(name); at != std::string::npos;
             at = expression.find(name, at + value.size()))
            expression.replace(at, name.size(), value);
    }
    return expression;
}

// The string values of every "expr" of the dashboard, JSON escapes undone.
std::vector<std::string> DashboardExpressions()
{
    const std::string dashboard = CTempDir::ReadFile(
        std::string(CORVALINK_SOURCE_DIR) + "/tools/exporter/corvalink-exporter.dashboard.json");
    std::vector<std::string> expressions;
    const std::regex expr("\"expr\": \"((?:[^\"\\\\]|\\\\.)*)\"");
    for (auto it = std::sregex_iterator(dashboard.begin(), dashboard.end(), expr);
         it != std::sregex_iterator(); ++it) {
        std::string text;
        const std::string raw = (*it)[1];
        for (std::size_t i = 0; i < raw.size(); ++i)
            text += raw[i] == '\\' && i + 1 < raw.size() ? raw[++i] : raw[i];
        expressions.push_back(text);
    }
    return expressions;
}

// Every panel's expression gives data for the simulated routers.
TEST_F(PrometheusScrapeTest, EveryExpressionOfTheDashboardReturnsData)
{
    const std::vector<std::string> expressions = DashboardExpressions();
    ASSERT_GE(expressions.size(), 12u);
    // The rates need a few scrapes first.
    WaitForResults("count_over_time(corvalink_up{router=\"home\"}[6s]) >= 6", 1);
    for (const std::string& expression : expressions) {
        const std::string query = WithGrafanaVariables(expression);
        const std::string answer = WaitForResults(query, 1, 5s);
        EXPECT_FALSE(CPrometheusServer::Values(answer).empty())
            << expression << "\nasked as " << query << "\n"
            << answer;
    }
}

} // namespace
