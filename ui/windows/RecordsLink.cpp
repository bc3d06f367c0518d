/*
 * Passes the main window's readings on to the history file and to the graph link, and turns a
 * false result from either into a Failed signal with a message id and the cause. The speed unit
 * and the history switch are read from the settings at each call. An ended connection's readings
 * are owned here until the entry is written; those of a sample are only borrowed.
 */
#include "ui/windows/RecordsLink.h"

#include "core/HistoryLog.h"
#include "core/ReadingFormat.h"
#include "core/RouterInfo.h"
#include "resources/StringIds.h"
#include "settings/Settings.h"

#include <QWidget>

using namespace strings;

CRecordsLink::CRecordsLink(CSettings& settings, QWidget& window)
    : settings(settings), graphLink(settings.GetHistoryDirectory(), &window)
{
}

int CRecordsLink::SpeedUnit(const CSettings& settings)
{
    return settings.GetShowKilobitsPerSecond() ? reading_format::kUnitKilobits : 0;
}

void CRecordsLink::StartGraph()
{
    if (!graphLink.Start(GraphOptions()))
        emit Failed(IDS_ERR_SAMPLES_LOG, graphLink.SamplesError());
}

void CRecordsLink::ShowGraph()
{
    std::string error;
    if (!graphLink.ShowGraph(error))
        emit Failed(IDS_ERR_GRAPH_LOAD, error);
}

void CRecordsLink::ApplyGraphSettings()
{
    graphLink.Apply(GraphOptions());
}

CGraphLink::SOptions CRecordsLink::GraphOptions() const
{
    return {settings.GetValues(), SpeedUnit(settings)};
}

// The graph window's place and span go into the settings, which are then saved only if they
// moved.
void CRecordsLink::KeepGraphPlacement()
{
    // Starts from a full copy, so the values that are not part of the placement go back as they
    // were.
    SSettingsValues values = settings.GetValues();
    CGraphLink::CopyPlacement(graphLink.Options(), values);
    settings.Update(values);
}

void CRecordsLink::WriteHistory(std::unique_ptr<CRouterInfo> info)
{
    if (!settings.GetMaintainHistory())
        return;
    CHistoryLog log(settings.GetHistoryDirectory());
    const bool written = log.AppendEntry(*info, SpeedUnit(settings));
    // Frees the readings before Failed is emitted, since directly connected slots run inside the
    // emit.
    info.reset();
    if (!written)
        emit Failed(IDS_ERR_HISTORY, log.LastError());
}

void CRecordsLink::TakeSample(const CRouterInfo& readings)
{
    if (!graphLink.OnReadings(readings))
        emit Failed(IDS_ERR_SAMPLES_LOG, graphLink.SamplesError());
}
