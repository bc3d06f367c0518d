/*
 * Passes each reading to the samples recorder and, while a graph window lives, on to that window.
 * The stored options set up a new window; a live window's own place and span take precedence over
 * them and are copied back when it closes or new settings arrive. ShowGraph makes the window when
 * there is none and otherwise brings the existing one to the front.
 */
#include "ui/graph/GraphLink.h"

#include "core/RouterInfo.h"
#include "ui/graph/GraphLoader.h"

#include <QWidget>

CGraphLink::CGraphLink(std::string folder, QWidget* owner)
    : folder(folder), owner(owner), recorder(folder)
{
}

// The window belongs to its owner (a Qt parent); without one it is ours to delete.
CGraphLink::~CGraphLink()
{
    if (window && !owner)
        delete window.data();
}

void CGraphLink::SetClock(Clock newClock)
{
    clock = std::move(newClock);
    if (IGraphView* graph = Graph())
        graph->SetClock(clock);
}

bool CGraphLink::Start(const SOptions& newOptions)
{
    options = newOptions;
    return recorder.Start(options.samplesLog, options.samplesDaysKept, clock.Wall());
}

void CGraphLink::Apply(const SOptions& newOptions)
{
    // The live window's place and span are fetched before the options are replaced, then carried
    // over, since newOptions may hold older ones.
    KeepPlacement();
    const SOptions placed = options;
    options = newOptions;
    CopyPlacement(placed, options);
    recorder.SetLogOn(options.samplesLog);
    ApplyToGraph();
}

IGraphView* CGraphLink::Graph() const
{
    // The QPointer turns null when the widget is destroyed, but the raw graph pointer does not, so
    // it is handed out only after this check.
    return window ? graph : nullptr;
}

void CGraphLink::ApplyToGraph()
{
    IGraphView* graph = Graph();
    if (!graph)
        return;
    graph->SetSpeedUnit(options.speedUnit);
    graph->SetPollInterval(options.timerInterval);
    graph->SetMonthlyAllowance(options.monthlyAllowanceGB);
    graph->SetDaysKept(options.samplesDaysKept);
    graph->SetBillingDay(options.billingDay);
}

bool CGraphLink::OnReadings(const CRouterInfo& info)
{
    const CSamplesRecorder::SRecorded recorded = recorder.Record(info, clock.Wall());
    // The graph gets the sample even when the recorder reports a failure.
    if (IGraphView* graph = Graph())
        graph->AddSample(recorded.sample);
    return recorded.reported;
}

bool CGraphLink::ShowGraph(std::string& error)
{
    if (!Graph()) {
        // A maker that was set takes precedence, and the embedded module is then not loaded.
        const GraphViewMaker make = viewMaker ? viewMaker : CGraphLoader::EmbeddedMaker(error);
        if (!make)
            return false;
        graph = make(folder, owner);
        // Must be set before ApplyToGraph, which goes through Graph() and would do nothing while
        // window is null.
        window = graph->Widget();
        graph->SetClock(clock);
        ApplyToGraph();
        graph->SetSpan(options.graphSpan);
        graph->SetPlacement(options.graphLeft, options.graphTop, options.graphWidth,
                            options.graphHeight);
        // On closing, the place and span go into options, from which the next window is set up.
        graph->SetClosedHandler([this] { KeepPlacement(); });
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void CGraphLink::CloseGraph()
{
    if (window)
        window->close();
}

void CGraphLink::KeepPlacement()
{
    IGraphView* graph = Graph();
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

CGraphLink::SOptions CGraphLink::Options() const
{
    // Works on a copy, so asking for the options leaves the stored ones unchanged.
    SOptions current = options;
    if (IGraphView* graph = Graph()) {
        graph->GetPlacement(current.graphLeft, current.graphTop, current.graphWidth,
                            current.graphHeight);
        current.graphSpan = graph->Span();
    }
    return current;
}
