/*
 * Keeps four tracks of values in bytes per second and turns them into line series whenever it is
 * redrawn. Add stores a sample and trims the tracks without drawing; Redraw then asks each track
 * for its runs at the current width, fills the series and fits both axes. Unit conversion happens
 * only on the way to the screen, so a new unit needs a redraw but no new data. The end of the last
 * drawn span is remembered, which lets a resize or unit change repeat the drawing, and zero there
 * means nothing has been drawn yet.
 */
#include "ui/graph/SpeedChart.h"

#include "core/ReadingFormat.h"
#include "resources/StringIds.h"
#include "ui/graph/GraphPalette.h"
#include "ui/graph/GraphText.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QValueAxis>
#include <algorithm>

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;
constexpr double kBitsPerByte = 8.0;
constexpr double kBytesPerKilobyte = 1024.0;
constexpr double kBytesPerKilobit = 128.0; // as the speed texts count a kilobit
constexpr double kHeadroom = 1.1;
constexpr int kFallbackColumns = 800;
constexpr int kTimeTicks = 7;
constexpr int kSpeedPenWidth = 2;
constexpr int kRatePenWidth = 1;
constexpr std::int64_t kOneHour = 3600;
constexpr std::int64_t kOneDay = 86400;

bool IsRate(CSpeedChart::ETrack track)
{
    return track == CSpeedChart::TrackDownRate || track == CSpeedChart::TrackUpRate;
}

unsigned NameOf(CSpeedChart::ETrack track)
{
    switch (track) {
    case CSpeedChart::TrackDownstream:
        return strings::IDS_GRAPH_DOWNSTREAM;
    case CSpeedChart::TrackUpstream:
        return strings::IDS_GRAPH_UPSTREAM;
    case CSpeedChart::TrackDownRate:
        return strings::IDS_GRAPH_DOWN_RATE;
    default:
        return strings::IDS_GRAPH_UP_RATE;
    }
}

// The line rates are bits per second; the chart counts bytes like the speeds.
double RateInBytes(std::int64_t bitsPerSecond)
{
    // A negative rate stays the mark for unknown, which a track takes as the end of a run.
    // 8,000,000 bits per second become 1,000,000 bytes per second.
    return bitsPerSecond < 0 ? -1.0 : static_cast<double>(bitsPerSecond) / kBitsPerByte;
}

// Labels get coarser with the span: 600 s shows seconds, 3600 s and 86400 s show hours and
// minutes, and 604800 s adds the weekday because the same hour occurs on several days.
QString TimeAxisFormat(std::int64_t spanSeconds)
{
    if (spanSeconds <= kOneHour / 2)
        return QStringLiteral("HH:mm:ss");
    if (spanSeconds <= kOneDay)
        return QStringLiteral("HH:mm");
    return QStringLiteral("ddd HH:mm");
}

} // namespace

CSpeedChart::CSpeedChart(QWidget* parent)
    // Given the chart at once: a chart set later would leave the view's first one behind.
    : QChartView(new QChart, parent), plot(QChartView::chart()), timeAxis(new QDateTimeAxis),
      valueAxis(new QValueAxis)
{
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    plot->legend()->setAlignment(Qt::AlignBottom);
    timeAxis->setTickCount(kTimeTicks);
    valueAxis->setMin(0.0);
    valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    plot->addAxis(timeAxis, Qt::AlignBottom);
    plot->addAxis(valueAxis, Qt::AlignLeft);
    // Each track gets its first series at once. It carries the legend entry, and ReadoutAt relies
    // on the first downstream series to map the pointer even before any data exists.
    for (int t = 0; t < TrackCount; ++t)
        series[t].push_back(MakeSeries(static_cast<ETrack>(t)));
    SetSpeedUnit(0);
    SetSpan(spanSeconds);
    ApplyPalette();
}

CSpeedChart::~CSpeedChart() = default;

// Makes an empty series in the track's colour and style but does not store it; the caller appends
// it to the track's list. The axes must already belong to the chart.
QLineSeries* CSpeedChart::MakeSeries(ETrack track)
{
    auto* line = new QLineSeries(plot);
    line->setName(graph_text::Load(NameOf(track)));
    // The series has to be in the chart before axes can be attached to it and before the legend
    // has a marker for it.
    plot->addSeries(line);
    line->attachAxis(timeAxis);
    line->attachAxis(valueAxis);
    // One legend entry per track: later runs only continue the first one's line.
    const bool first = series[track].empty();
    for (QLegendMarker* marker : plot->legend()->markers(line))
        marker->setVisible(first);
    const CGraphPalette palette(this->palette());
    const QColor colour = track == TrackDownstream || track == TrackDownRate ? palette.Downstream()
                                                                             : palette.Upstream();
    QPen pen(colour, IsRate(track) ? kRatePenWidth : kSpeedPenWidth,
             IsRate(track) ? Qt::DashLine : Qt::SolidLine);
    line->setPen(pen);
    return line;
}

void CSpeedChart::ApplyPalette()
{
    const CGraphPalette palette(this->palette());
    plot->setBackgroundBrush(palette.Background());
    plot->setPlotAreaBackgroundVisible(false);
    plot->legend()->setLabelColor(palette.Text());
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(timeAxis), static_cast<QAbstractAxis*>(valueAxis)}) {
        axis->setLabelsColor(palette.Text());
        axis->setTitleBrush(palette.Text());
        axis->setGridLineColor(palette.Grid());
        axis->setLinePenColor(palette.Grid());
    }
    for (int t = 0; t < TrackCount; ++t) {
        const QColor colour =
            t == TrackDownstream || t == TrackDownRate ? palette.Downstream() : palette.Upstream();
        // Only the colour of the existing pen is replaced, which keeps the width and the dashes
        // that tell a line rate from a speed.
        for (QLineSeries* line : series[t]) {
            QPen pen = line->pen();
            pen.setColor(colour);
            line->setPen(pen);
        }
    }
}

void CSpeedChart::SetSpeedUnit(int unit)
{
    speedUnit = unit;
    valueAxis->setTitleText(graph_text::Load(unit == reading_format::kUnitKilobits
                                                 ? strings::IDS_UNIT_KBPS
                                                 : strings::IDS_UNIT_KBYTES_PER_SEC));
    if (drawnUntil != 0)
        Redraw(drawnUntil);
}

void CSpeedChart::SetSpan(std::int64_t seconds)
{
    // At least one second, so the time range is never empty and the divisions by it stay valid.
    spanSeconds = std::max<std::int64_t>(seconds, 1);
    timeAxis->setFormat(TimeAxisFormat(spanSeconds));
    // The tracks are emptied but the series keep their old lines until the next Redraw.
    Clear();
}

void CSpeedChart::SetGap(std::int64_t seconds)
{
    // The new gap applies to readings added from now on. Runs already split or joined in the
    // tracks stay as they are.
    gapSeconds = seconds;
    for (CSpeedTrack& track : tracks)
        track.SetGap(seconds);
}

void CSpeedChart::Clear()
{
    for (CSpeedTrack& track : tracks)
        track.Clear();
}

void CSpeedChart::Add(const SSample& sample)
{
    // Speeds count only while the link is up and rates only while the line is up. Otherwise -1
    // goes in, so the line breaks instead of dropping to zero.
    const bool linkUp = sample.pppUp;
    tracks[TrackDownstream].Add(sample.time, linkUp ? sample.downSpeed : -1.0);
    tracks[TrackUpstream].Add(sample.time, linkUp ? sample.upSpeed : -1.0);
    tracks[TrackDownRate].Add(sample.time, sample.lineUp ? RateInBytes(sample.downRate) : -1.0);
    tracks[TrackUpRate].Add(sample.time, sample.lineUp ? RateInBytes(sample.upRate) : -1.0);
    // Whole seconds per stored slice: 604800 / 3840 gives 157 and 86400 / 3840 gives 22, while
    // 3600 / 3840 gives 0, so the two short spans are never compacted.
    const std::int64_t slice = spanSeconds / kStoredColumns;
    for (CSpeedTrack& track : tracks) {
        // The cut is measured from this sample's time, not from the clock, so filling from the
        // files trims in the same way as live readings do.
        track.DropBefore(sample.time - spanSeconds);
        // Compacting only when well past the bound keeps it rare.
        if (slice > 1 && track.Size() > 3 * static_cast<std::size_t>(kStoredColumns))
            track.Compact(slice);
    }
}

std::size_t CSpeedChart::HeldPoints() const
{
    std::size_t total = 0;
    for (const CSpeedTrack& track : tracks)
        total += track.Size();
    return total;
}

double CSpeedChart::ToUnit(double bytesPerSecond) const
{
    return bytesPerSecond /
           (speedUnit == reading_format::kUnitKilobits ? kBytesPerKilobit : kBytesPerKilobyte);
}

int CSpeedChart::Columns() const
{
    // The plot area can have no width before the chart is laid out; then the view's width stands
    // in, and after that a fixed count, so the result is at least 1.
    const int plotWidth = static_cast<int>(plot->plotArea().width());
    if (plotWidth > 0)
        return plotWidth;
    return width() > 0 ? width() : kFallbackColumns;
}

void CSpeedChart::ShowRuns(ETrack track, const std::vector<CSpeedTrack::Run>& runs)
{
    // Series are added as needed and never removed. When a later drawing has fewer runs, the
    // surplus ones are emptied and kept for reuse.
    while (series[track].size() < runs.size())
        series[track].push_back(MakeSeries(track));
    for (std::size_t i = 0; i < series[track].size(); ++i) {
        QList<QPointF> points;
        if (i < runs.size()) {
            points.reserve(static_cast<qsizetype>(runs[i].size()));
            // The time axis counts in milliseconds since the epoch, the tracks in seconds.
            for (const CSpeedTrack::SPoint& point : runs[i])
                points.append(QPointF(static_cast<double>(point.time) * kMillisecondsPerSecond,
                                      ToUnit(point.value)));
        }
        series[track][i]->replace(points);
    }
    // Tells RunsOf how many series at the front are in use, since the list may be longer.
    shown[track] = runs.size();
}

void CSpeedChart::Redraw(std::int64_t now)
{
    drawnUntil = now;
    const std::int64_t from = now - spanSeconds;
    const int columns = Columns();
    double highest = 0.0;
    for (int t = 0; t < TrackCount; ++t) {
        const auto track = static_cast<ETrack>(t);
        ShowRuns(track, tracks[t].Runs(from, now, columns));
        // All four tracks share one value axis, so its top comes from the highest of them, and an
        // idle connection is still scaled to its line rate.
        highest = std::max(highest, tracks[t].Highest(from, now).value_or(0.0));
    }
    timeAxis->setRange(QDateTime::fromSecsSinceEpoch(from), QDateTime::fromSecsSinceEpoch(now));
    // A highest value of 1,024,000 bytes per second is 1000 KB/s, which makes the top 1100 before
    // rounding.
    const double top = ToUnit(highest) * kHeadroom;
    // With no values or only zeros the axis runs to 1, as a range from 0 to 0 could not be drawn.
    valueAxis->setRange(0.0, top > 0.0 ? top : 1.0);
    valueAxis->applyNiceNumbers();
    // Rounding to nice numbers may move both ends, so the lower end is put back to zero.
    valueAxis->setMin(0.0);
}

std::vector<QLineSeries*> CSpeedChart::RunsOf(ETrack track) const
{
    return std::vector<QLineSeries*>(
        series[track].begin(), series[track].begin() + static_cast<std::ptrdiff_t>(shown[track]));
}

QString CSpeedChart::ReadoutAt(const QPoint& position) const
{
    const QPointF value = plot->mapToValue(mapToScene(position), series[TrackDownstream][0]);
    const auto time = static_cast<std::int64_t>(value.x() / kMillisecondsPerSecond);
    // Near enough is within a gap or a column, whichever is wider.
    const std::int64_t reach = std::max(gapSeconds, spanSeconds / std::max(Columns(), 1));
    const auto down = tracks[TrackDownstream].Nearest(time, reach);
    const auto up = tracks[TrackUpstream].Nearest(time, reach);
    // The time shown is that of the downstream point found, else of the upstream one, else the
    // pointer's own.
    const std::int64_t shownTime = down ? down->time : up ? up->time : time;
    // No point within reach is passed on as -1, the same mark for an unknown speed as elsewhere.
    const auto speedText = [this](const std::optional<CSpeedTrack::SPoint>& point) {
        return graph_text::FromCore(
            reading_format::FormatSpeed(point ? point->value : -1.0, speedUnit));
    };
    const QLocale locale;
    return locale.toString(QDateTime::fromSecsSinceEpoch(shownTime), QLocale::ShortFormat) +
           QStringLiteral("    ") + graph_text::Load(strings::IDS_GRAPH_DOWNSTREAM) +
           QStringLiteral(": ") + speedText(down) + QStringLiteral("    ") +
           graph_text::Load(strings::IDS_GRAPH_UPSTREAM) + QStringLiteral(": ") + speedText(up);
}

void CSpeedChart::mouseMoveEvent(QMouseEvent* event)
{
    QChartView::mouseMoveEvent(event);
    // Outside the plot area an empty text is sent, which clears the readout instead of leaving the
    // last values standing.
    if (plot->plotArea().contains(mapToScene(event->position().toPoint())))
        emit ReadoutChanged(ReadoutAt(event->position().toPoint()));
    else
        emit ReadoutChanged(QString());
}

void CSpeedChart::leaveEvent(QEvent* event)
{
    QChartView::leaveEvent(event);
    emit ReadoutChanged(QString());
}

void CSpeedChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // The columns follow the width.
    if (drawnUntil != 0)
        Redraw(drawnUntil);
}

void CSpeedChart::changeEvent(QEvent* event)
{
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyPalette();
}
