// Reading the samples files back, as the graph window does at start and the usage page does for
// its month: a day of 10-second polls is 8,640 lines.
#include "bench/SampleFolder.h"
#include "samples/CivilDate.h"
#include "samples/SamplesReader.h"
#include "samples/UsageTotals.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace bench_samples;

void BM_LoadOneDay(benchmark::State& state)
{
    const CSampleFolder folder(1);
    const CSamplesReader reader(folder.path);
    std::vector<SSample> samples;
    for (auto _ : state) {
        samples.clear();
        reader.Load(kFirstDay, kFirstDay + kSecondsPerDay - 1, samples);
        benchmark::DoNotOptimize(samples.data());
    }
    if (samples.size() != kSecondsPerDay / kPollSeconds)
        state.SkipWithError("not every line was read");
    state.counters["lines"] = static_cast<double>(samples.size());
}

void BM_UsageOfAMonth(benchmark::State& state)
{
    const CSampleFolder folder(31);
    const CSamplesReader reader(folder.path);
    for (auto _ : state) {
        CUsageTotals totals;
        reader.ForEach(kFirstDay, kFirstDay + 31 * kSecondsPerDay - 1,
                       [&totals](const SSample& sample) { totals.Add(sample); });
        benchmark::DoNotOptimize(totals.Month(2027, 1));
    }
}

} // namespace

BENCHMARK(BM_LoadOneDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UsageOfAMonth)->Unit(benchmark::kMillisecond);
