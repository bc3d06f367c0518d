// The formatting of one reading into the nineteen display texts, as the window does it.
#include "core/DisplayTexts.h"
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
        SDisplayTexts texts = FormatDisplayTexts(info, unit);
        benchmark::DoNotOptimize(texts);
    }
}

} // namespace

BENCHMARK(BM_FormatOneReading);
