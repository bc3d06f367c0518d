// The exporter's /metrics text for many routers, as one scrape renders it (the 10,000-router
// target: under 100 ms a scrape).
#include "tools/exporter/MetricsExposition.h"

#include <benchmark/benchmark.h>

namespace {

// Every entry carries the same readings and differs only in its name ("router0", "router1" and so
// on), so the cost per router stays comparable between the counts.
std::vector<SRouterStatus> Routers(std::size_t count)
{
    std::vector<SRouterStatus> routers(count);
    for (std::size_t i = 0; i < count; ++i) {
        SRouterStatus& router = routers[i];
        router.name = "router" + std::to_string(i);
        router.model = "SAR703";
        router.up = true;
        router.readings.UpdateOnline(3600, 3600, "8128", "832", "123456789", "12345678",
                                     "81.2.69.160", "12", "3", 86400);
        router.readings.SetLineUp(true);
        router.pollDurationSeconds = 0.0123;
        router.lastPollTimestampSeconds = 1798085208.25;
    }
    return routers;
}

void BM_RenderRouters(benchmark::State& state)
{
    // Built once, outside the loop, so the timing covers only the rendering and the release of its
    // text.
    const std::vector<SRouterStatus> routers = Routers(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = CMetricsExposition::Render(routers);
        // Each pass renders the same list, so the size kept from the last pass stands for all of
        // them.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

// Shown in milliseconds to compare directly with the target for a scrape.
BENCHMARK(BM_RenderRouters)->Arg(50)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
