// Each driver's poll over a full set of scripted router answers, no network: the commands sent,
// the prompt waits, the scraping of every value and the update of the readings record.
#include "core/RouterInfo.h"
#include "core/RouterModels.h"
#include "fuzz/FuzzRouterScript.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The answer files, in the form the driver fuzz targets read (answers arrive whole).
std::string LoadAnswers(const std::string& target, const std::string& fixture)
{
    const std::string path =
        std::string(CORVALINK_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + fixture + "_whole";
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Poll(benchmark::State& state, const char* model, const char* target, const char* fixture)
{
    const std::string answers = LoadAnswers(target, fixture);
    CRouterModels models;
    CRouterDriver* driver = models.CreateDriver(model);
    CScriptedSocket router;
    ScriptFuzzRouter(router, reinterpret_cast<const std::uint8_t*>(answers.data()), answers.size());
    router.record = false;
    driver->Attach(&router);
    if (answers.empty() || !driver->ReadBanner() || !driver->Login("admin", "secret") ||
        !driver->EnterCommandMode()) {
        state.SkipWithError("the scripted router does not log in");
        return;
    }
    CRouterInfo info;
    for (auto _ : state) {
        if (!driver->ReadRouterInfo(info)) {
            state.SkipWithError("a poll failed");
            return;
        }
        benchmark::DoNotOptimize(info.bytesDown);
    }
}

BENCHMARK_CAPTURE(Poll, menu_console, "ASUS AAM6000BI", "driver_menu_console",
                  "menu_console_line_up");
BENCHMARK_CAPTURE(Poll, home_shell, "SAR703", "driver_home_shell", "home_shell_line_up");
BENCHMARK_CAPTURE(Poll, console_enable, "SAR705", "driver_console_enable",
                  "console_enable_line_up");
BENCHMARK_CAPTURE(Poll, port_atm, "SAR715-PV", "driver_port_atm", "port_atm_line_up");
BENCHMARK_CAPTURE(Poll, remote_stats, "Efficient Networks 5861", "driver_remote_stats",
                  "remote_stats_connected");
BENCHMARK_CAPTURE(Poll, get_command, "NetGear DM602", "driver_get_command", "get_command_online");

} // namespace
