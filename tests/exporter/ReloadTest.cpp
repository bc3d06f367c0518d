// SIGHUP reads the exporter's configuration again: the routers added, removed and changed
// start, stop and start again; the others keep their sessions; a file with a mistake is
// refused and the running configuration stays.
#include "tests/exporter/HttpClient.h"
#include "tests/exporter/ProgramProcess.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string Section(const std::string& name, const CSimulatorProcess& router, int interval = 1)
{
    return "[router " + name +
           "]\nmodel = SAR703\naddress = 127.0.0.1:" + std::to_string(router.Port()) +
           "\npassword = secret\ninterval = " + std::to_string(interval) + "\n";
}

// Occurrences of `text` in `log`.
std::size_t Count(const std::string& log, const std::string& text)
{
    std::size_t count = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// Waits until /metrics shows `router` up (or down when `up` is false: gone from the page).
bool WaitForRouter(unsigned short port, const std::string& router, bool present)
{
    const std::string series = "corvalink_up{router=\"" + router + "\",model=\"SAR703\"} 1";
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        const std::string metrics = CHttpClient::Get(port, "/metrics").body;
        const bool listed = metrics.find("{router=\"" + router + "\"") != std::string::npos;
        if (present ? metrics.find(series) != std::string::npos : !listed)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(ReloadTest, SighupAppliesTheChangedRoutersAndRefusesAMistake)
{
    CSimulatorProcess a({"--model", "SAR703", "--password", "secret"});
    CSimulatorProcess b({"--model", "SAR703", "--password", "secret"});
    CSimulatorProcess c({"--model", "SAR703", "--password", "secret"});
    ASSERT_TRUE(a.Running() && b.Running() && c.Running());
    CTempDir folder;
    const std::string path = folder.File("exporter.ini");
    CTempDir::WriteFile(path, Section("a", a) + Section("b", b) + Section("d", c));
    CExporterProcess exporter(path);
    ASSERT_NE(exporter.Port(), 0);
    for (const char* router : {"a", "b", "d"})
        ASSERT_TRUE(WaitForRouter(exporter.Port(), router, true)) << router;

    const struct
    {
        std::string text;
        std::string logged;
        std::map<std::string, bool> present;
    } steps[] = {
        // b goes, c comes, d polls at another interval, a stays as it is.
        {Section("a", a) + Section("c", c) + Section("d", c, 2),
         "configuration reloaded: added 1 (c), removed 1 (b), changed 1 (d), 1 unchanged\n",
         {{"a", true}, {"b", false}, {"c", true}, {"d", true}}},
        {Section("a", a) + "interval = 5\n",
         "configuration not reloaded, the running one is kept: " + path +
             ":6: \"interval\" is given twice in this section\n",
         {{"a", true}, {"c", true}, {"d", true}}},
        {Section("a", a) + Section("c", c) + Section("d", c, 2),
         "configuration reloaded: 3 unchanged\n",
         {{"a", true}, {"c", true}, {"d", true}}},
    };
    for (const auto& step : steps) {
        CTempDir::WriteFile(path, step.text);
        const std::size_t before = Count(exporter.Log(), step.logged);
        ASSERT_EQ(kill(exporter.Pid(), SIGHUP), 0);
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (Count(exporter.Log(), step.logged) == before &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(Count(exporter.Log(), step.logged), before + 1) << exporter.Log();
        for (const auto& [router, present] : step.present)
            EXPECT_TRUE(WaitForRouter(exporter.Port(), router, present)) << router;
    }
    // a kept its one session through every reload; d had a second one for its new interval.
    EXPECT_EQ(Count(exporter.Log(), "router a: connected to"), 1u) << exporter.Log();
    EXPECT_EQ(Count(exporter.Log(), "router d: connected to"), 2u) << exporter.Log();
    const int status = exporter.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
