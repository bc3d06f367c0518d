#include "ui/graph/GraphLink.h"

#include "core/RouterInfo.h"
#include "ui/graph/GraphWindow.h"

CGraphLink::CGraphLink(std::string folder, QWidget* owner)
    : folder(folder), owner(owner), log(folder), clock([] { return std::time(nullptr); })
{
}

// The window belongs to its owner (a Qt parent); without one it is ours to delete.
CGraphLink::~CGraphLink()
{
    if (graph && !owner)
        delete graph.data();
}

void CGraphLink::SetClock(Clock newClock)
{
    clock = std::move(newClock);
    if (graph)
        graph->SetClock(clock);
}

bool CGraphLink::Start(const SOptions& newOptions)
{
    options = newOptions;
    if (!options.samplesLog)
        return true;
    return log.RemoveOldFiles(options.samplesDaysKept, SCivilDate::Local(clock())) >= 0;
}

void CGraphLink::Apply(const SOptions& newOptions)
{
    KeepPlacement();
    const SOptions placed = options;
    options = newOptions;
    CopyPlacement(placed, options);
    // Turned off, the log starts afresh when it is turned on again, a failure told anew.
    if (!options.samplesLog) {
        log.Close();
        failing = false;
    }
    ApplyToGraph();
}

void CGraphLink::ApplyToGraph()
{
    if (!graph)
        return;
    graph->SetSpeedUnit(options.speedUnit);
    graph->SetPollInterval(options.timerInterval);
    graph->SetMonthlyAllowance(options.monthlyAllowanceGB);
    graph->SetDaysKept(options.samplesDaysKept);
}

bool CGraphLink::OnReadings(const CRouterInfo& info)
{
    const SSample sample = CSamplesLog::MakeSample(info, clock());
    bool reported = true;
    if (options.samplesLog) {
        const bool written = log.Append(sample);
        reported = written || failing;
        failing = !written;
    }
    if (graph)
        graph->AddSample(sample);
    return reported;
}

void CGraphLink::ShowGraph()
{
    if (!graph) {
        graph = new CGraphWindow(folder, owner);
        graph->SetClock(clock);
        ApplyToGraph();
        graph->SetSpan(options.graphSpan);
        graph->SetPlacement(options.graphLeft, options.graphTop, options.graphWidth,
                            options.graphHeight);
        QObject::connect(graph, &CGraphWindow::Closed, graph, [this] { KeepPlacement(); });
    }
    graph->show();
    graph->raise();
    graph->activateWindow();
}

void CGraphLink::CloseGraph()
{
    if (graph)
        graph->close();
}

void CGraphLink::KeepPlacement()
{
    if (!graph)
        return;
    graph->GetPlacement(options.graphLeft, options.graphTop, options.graphWidth,
                        options.graphHeight);
    options.graphSpan = graph->Span();
}

void CGraphLink::CopyPlacement(const SSettingsValues& from, SSettingsValues& to)
{
    to.graphLeft = from.graphLeft;
    to.graphTop = from.graphTop;
    to.graphWidth = from.graphWidth;
    to.graphHeight = from.graphHeight;
    to.graphSpan = from.graphSpan;
}

CGraphWindow* CGraphLink::Graph() const
{
    return graph;
}

CGraphLink::SOptions CGraphLink::Options() const
{
    SOptions current = options;
    if (graph) {
        graph->GetPlacement(current.graphLeft, current.graphTop, current.graphWidth,
                            current.graphHeight);
        current.graphSpan = graph->Span();
    }
    return current;
}
