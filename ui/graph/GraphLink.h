#pragma once

#include "platform/Clock.h"
#include "samples/SamplesRecorder.h"
#include "settings/SettingsValues.h"
#include "ui/graph/GraphView.h"

#include <QPointer>
#include <ctime>
#include <functional>
#include <string>

class CRouterInfo;
class QWidget;

// The main window's side of the samples log and the graph window: each reading goes to the
// day's samples file (while the log is on) and to the graph window (while it is open). The
// graph window is made when first shown, owned by the main window, and hands back its place and
// span for the settings.
class CGraphLink
{
public:
    // The settings the graph and the samples log read (the log on or off, the days kept, the
    // allowance, the poll interval, the graph's place and span) and the window's speed unit.
    struct SOptions : SSettingsValues
    {
        int speedUnit = 0;
    };
    using Clock = CClock;

    // The samples files are in `folder` (as CSamplesRecorder takes it), the window owned by
    // `owner`.
    CGraphLink(std::string folder, QWidget* owner);
    ~CGraphLink();
    CGraphLink(const CGraphLink&) = delete;
    CGraphLink& operator=(const CGraphLink&) = delete;

    // Test seam: the time readings are stamped with and the graph's span ends at.
    void SetClock(Clock newClock);
    // Test seam: what makes the graph window (the loaded module's maker without it).
    void SetViewMaker(GraphViewMaker maker) { viewMaker = maker; }

    // At the program's start: takes the options and, while the log is on, removes the samples
    // files older than the days kept. False (errno set) when that failed.
    bool Start(const SOptions& newOptions);
    // The options after a change in the Settings window; the place and span stay the graph's.
    void Apply(const SOptions& newOptions);
    // A new reading. False when it could not be written while the reading before could (one
    // report per run of failures, not one per poll).
    bool OnReadings(const CRouterInfo& info);
    // What the last failure of Start or OnReadings was: its cause and the path.
    const std::string& SamplesError() const { return recorder.LastError(); }
    // Shows the graph window, made at the first call (which loads its module), in front. False
    // when it could not be made; `error` says why.
    bool ShowGraph(std::string& error);
    // Closes an open graph window, which keeps its place and span.
    void CloseGraph();

    // The options with the graph's place and span as they are now.
    SOptions Options() const;
    // Copies the graph window's place and span from one set of settings to another.
    static void CopyPlacement(const SSettingsValues& from, SSettingsValues& to);
    // The graph window once made, while it lives.
    IGraphView* Graph() const;

private:
    void KeepPlacement();
    void ApplyToGraph();

    const std::string folder;
    QWidget* owner;
    CSamplesRecorder recorder;
    SOptions options;
    Clock clock;
    GraphViewMaker viewMaker = nullptr;
    QPointer<QWidget> window; // the graph's, for its lifetime
    IGraphView* graph = nullptr;
};
