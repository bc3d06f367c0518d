// The graph window reading its span from the samples files, as it does when it opens: a day of
// 10-second polls (8,640 lines) for the 24-hour span, a week for the 7-day span at 10 s
// (60,480 lines) and at 1 s (604,800 lines, the bound: within 100 ms); the reading on the
// loader's thread, the thinning into buckets and the columns counted for the chart's width.
// And a redraw of the week at 1 s, as the wheel or a drag asks for it between two reads.
#include "bench/SampleFolder.h"
#include "ui/graph/GraphWindow.h"
#include "ui/graph/SpeedChart.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

using namespace bench_samples;

std::unique_ptr<CGraphWindow> WindowOver(const CSampleFolder& folder, int days, int span)
{
    auto window = std::make_unique<CGraphWindow>(folder.path);
    const std::time_t end = kFirstDay + days * kSecondsPerDay - 1;
    window->SetClock([end] { return end; });
    window->SetSpan(span);
    window->resize(1000, 500);
    return window;
}

void LoadSpan(benchmark::State& state, int days, int span, std::int64_t pollSeconds)
{
    const CSampleFolder folder(days, pollSeconds);
    const auto window = WindowOver(folder, days, span);
    for (auto _ : state) {
        // Woken by the signal itself, so the wait adds nothing to the reading.
        QSignalSpy read(window.get(), &CGraphWindow::SpanRead);
        window->Reload();
        if (!read.wait(60000))
            state.SkipWithError("the files were not read in a minute");
    }
}

void BM_GraphLoadsADay(benchmark::State& state)
{
    LoadSpan(state, 1, CGraphWindow::Span24Hours, kPollSeconds);
}

void BM_GraphLoadsAWeek(benchmark::State& state)
{
    LoadSpan(state, 7, CGraphWindow::Span7Days, kPollSeconds);
}

void BM_GraphLoadsAWeekAtOneSecond(benchmark::State& state)
{
    LoadSpan(state, 7, CGraphWindow::Span7Days, 1);
}

void BM_GraphRedrawsAWeekAtOneSecond(benchmark::State& state)
{
    const CSampleFolder folder(7, 1);
    const auto window = WindowOver(folder, 7, CGraphWindow::Span7Days);
    window->Reload();
    if (!QTest::qWaitFor([&window] { return !window->Loading(); }, 60000))
        state.SkipWithError("the files were not read in a minute");
    CSpeedChart* chart = window->SpeedChart();
    for (auto _ : state) {
        chart->Redraw();
        benchmark::DoNotOptimize(chart->grab());
    }
}

} // namespace

BENCHMARK(BM_GraphLoadsADay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphLoadsAWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphLoadsAWeekAtOneSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphRedrawsAWeekAtOneSecond)->Unit(benchmark::kMillisecond);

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
