#include "ui/graph/GraphLink.h"

#include "core/RouterInfo.h"
#include "ui/graph/GraphWindow.h"

CGraphLink::CGraphLink(std::string folder, QWidget* owner)
    : folder(folder), owner(owner), recorder(folder)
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
    return recorder.Start(options.samplesLog, options.samplesDaysKept, clock.Wall());
}

void CGraphLink::Apply(const SOptions& newOptions)
{
    KeepPlacement();
    const SOptions placed = options;
    options = newOptions;
    CopyPlacement(placed, options);
    recorder.SetLogOn(options.samplesLog);
    ApplyToGraph();
}

void CGraphLink::ApplyToGraph()
{
    if (!graph)
        return;
    graph->SetSpeedUnit(options.speedUnit);
    graph->SetPollInterval(options.timerInterval);
    graph->SetMonthlyAllowance(options.monthlyAllowanceGB);
}

bool CGraphLink::OnReadings(const CRouterInfo& info)
{
    const CSamplesRecorder::SRecorded recorded = recorder.Record(info, clock.Wall());
    if (graph)
        graph->AddSample(recorded.sample);
    return recorded.reported;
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
