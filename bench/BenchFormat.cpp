// The formatting of one reading into the nineteen display texts.
#include "core/RouterInfo.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FormatOneReading(benchmark::State& state)
{
    CRouterInfo info;
    info.UpdateOnline(100, 100, "8128", "832", "1048576", "2097152", "81.2.3.4", "12", "3", 90061);
    info.UpdateOnline(110, 110, "8128", "832", "1064960", "2099200", "81.2.3.4", "12", "3", 90071);
    const int unit = 0;
    for (auto _ : state) {
        std::string texts[19] = {
            info.FormatUptime(),
            info.FormatStatus(),
            info.FormatAddress(),
            info.FormatConnectionDuration(false),
            info.FormatNetworkLoad(),
            info.FormatProcessorLoad(),
            info.FormatDownRate(),
            info.FormatUpRate(),
            info.FormatBytesDown(),
            info.FormatBytesUp(),
            info.FormatAvgDownSpeed(unit),
            info.FormatAvgUpSpeed(unit),
            info.FormatCurDownSpeed(unit),
            info.FormatCurUpSpeed(unit),
            info.FormatMinDownSpeed(unit),
            info.FormatMinUpSpeed(unit),
            info.FormatMaxDownSpeed(unit),
            info.FormatMaxUpSpeed(unit),
            info.FormatStatsDuration(false),
        };
        benchmark::DoNotOptimize(texts);
    }
}

} // namespace

BENCHMARK(BM_FormatOneReading);
