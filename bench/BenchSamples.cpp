// Reading the samples files back, as the graph window does at start and the usage page does for
// its month: a day of 10-second polls is 8,640 lines.
#include "core/CivilDate.h"
#include "core/SamplesLog.h"
#include "core/SamplesReader.h"
#include "core/UsageTotals.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kPollSeconds = 10;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kFirstDay = 1798066800; // 2026-12-24 00:00:00 +01:00
constexpr std::int32_t kOffset = 3600;

// A folder of `days` daily files of one steady connection, removed at the end.
class CSampleFolder
{
public:
    explicit CSampleFolder(int days)
    {
        char pattern[] = "/tmp/corvalink-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("no temporary folder");
        path = std::string(pattern) + "/";
        CSamplesLog log(path);
        SSample sample;
        sample.utcOffset = kOffset;
        sample.lineUp = sample.pppUp = true;
        sample.downRate = 8323072;
        sample.upRate = 851968;
        sample.networkLoad = 7;
        sample.processorLoad = 13;
        const std::int64_t polls = days * kSecondsPerDay / kPollSeconds;
        for (std::int64_t i = 0; i < polls; ++i) {
            sample.time = kFirstDay + i * kPollSeconds;
            sample.bytesReceived = 52428800 + i * 123457;
            sample.bytesSent = 10485760 + i * 12346;
            sample.downSpeed = 12345.7;
            sample.upSpeed = 1234.6;
            sample.connectionSeconds = 3600 + i * kPollSeconds;
            sample.uptimeSeconds = 86400 + i * kPollSeconds;
            if (!log.Append(sample))
                throw std::runtime_error("cannot write the samples");
        }
    }
    ~CSampleFolder() { std::filesystem::remove_all(path); }

    std::string path;
};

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
