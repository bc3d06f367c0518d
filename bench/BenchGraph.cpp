// The graph window reading its span from the samples files, as it does when it opens: a day of
// 10-second polls (8,640 lines) for the 24-hour span, a week (60,480) for the 7-day span; the
// reading, the runs, the thinning and the drawing into the chart's series.
#include "bench/SampleFolder.h"
#include "ui/graph/GraphWindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace bench_samples;

void LoadSpan(benchmark::State& state, int days, int span)
{
    const CSampleFolder folder(days);
    CGraphWindow window(folder.path);
    const std::time_t end = kFirstDay + days * kSecondsPerDay - 1;
    window.SetClock([end] { return end; });
    window.SetSpan(span);
    window.resize(1000, 500);
    for (auto _ : state)
        benchmark::DoNotOptimize(window.Reload());
}

void BM_GraphLoadsADay(benchmark::State& state)
{
    LoadSpan(state, 1, CGraphWindow::Span24Hours);
}

void BM_GraphLoadsAWeek(benchmark::State& state)
{
    LoadSpan(state, 7, CGraphWindow::Span7Days);
}

} // namespace

BENCHMARK(BM_GraphLoadsADay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphLoadsAWeek)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
