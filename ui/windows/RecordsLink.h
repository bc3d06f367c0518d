#pragma once

#include "ui/graph/GraphLink.h"

#include <QObject>
#include <memory>
#include <string>

class CRouterInfo;
class CSettings;
class QWidget;

// The main window's records of its readings: the history file and the samples log with the
// graph window (`CGraphLink`). The window calls in at its own steps; with the samples log off
// and the graph never opened, only the history is written, as it always was.
class CRecordsLink : public QObject
{
    Q_OBJECT

public:
    // The settings are not owned; the graph window is owned by `window`.
    CRecordsLink(CSettings& settings, QWidget& window);

    // The unit the window shows speeds in, and the history and samples are written in.
    static int SpeedUnit(const CSettings& settings);

    CGraphLink& Graph() { return graphLink; }
    // The settings, at the start and after the Settings window.
    void StartGraph();
    void ApplyGraphSettings();
    // Shows the graph window, loading it at its first open; a failure is told as Failed.
    void ShowGraph();
    // The graph window's place and span into the settings, before they are saved.
    void KeepGraphPlacement();

    // The ten-line entry of an ended connection (while the history is kept).
    void WriteHistory(std::unique_ptr<CRouterInfo> info);
    // Every reading is a sample.
    void TakeSample(const CRouterInfo& readings);

signals:
    // A record could not be written: the message, and below it `cause` when not empty.
    void Failed(unsigned stringId, const std::string& cause);

private:
    CGraphLink::SOptions GraphOptions() const;

    CSettings& settings;
    CGraphLink graphLink;
};
