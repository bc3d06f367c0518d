#pragma once

#include "samples/Sample.h"
#include "ui/graph/SpeedData.h"
#include "ui/graph/TimeTicks.h"
#include "ui/graph/ValueScale.h"
#include "ui/graph/ViewSpan.h"

#include <QWidget>
#include <array>
#include <optional>
#include <vector>

// The speed page's chart, drawn by hand so that it holds no more than it can draw: per pixel
// column the mean of the readings as the line and their lowest-to-highest range as a faint band
// of the same hue, the line rates as thin dashes, the outages as bands along the time axis, round
// time ticks with dates, a speed axis of round steps fitted to the speeds shown, a crosshair
// with the read-out beside it, and a legend with each series' lowest, mean and highest value
// over the span shown. The wheel zooms around the pointer, dragging pans, Home returns to now.
class CSpeedChart : public QWidget
{
    Q_OBJECT

public:
    using ETrack = CSpeedData::ETrack;
    static constexpr ETrack TrackDownstream = CSpeedData::TrackDownstream;
    static constexpr ETrack TrackUpstream = CSpeedData::TrackUpstream;
    static constexpr ETrack TrackDownRate = CSpeedData::TrackDownRate;
    static constexpr ETrack TrackUpRate = CSpeedData::TrackUpRate;
    static constexpr int TrackCount = CSpeedData::TrackCount;
    // One wheel notch zooms by this factor.
    static constexpr double kZoomPerNotch = 0.8;

    explicit CSpeedChart(QWidget* parent = nullptr);
    ~CSpeedChart() override;

    // The unit as the speed texts take it (1: Kbps, else KB/s).
    void SetSpeedUnit(int unit);
    // Readings further apart than this are drawn with a gap between.
    void SetGap(std::int64_t seconds);
    // Draws the line rates whether or not they fall inside the speeds' axis.
    void SetShowRates(bool show);
    // The moments the view may reach: the oldest day kept and now.
    void SetLimits(std::int64_t oldest, std::int64_t now);
    // A chosen span, at the live edge.
    void ShowSpan(std::int64_t seconds);
    void GoLive();
    void ZoomAt(double fraction, double factor);
    void PanBy(std::int64_t seconds);
    const CViewSpan& View() const { return view; }

    void Clear();
    void Add(const SSample& sample);
    // Takes readings read from the files for the view, in place of those held.
    void Take(const CSpeedData& loaded);
    const CSpeedData& Data() const { return data; }
    // Recounts the columns and draws them.
    void Redraw();

    // What is drawn, for tests and the read-out: the columns of a track, the scale, the ticks,
    // the outages in view, whether the line rates are drawn.
    const std::vector<CSpeedTrack::SColumn>& ColumnsOf(ETrack track) const;
    SValueScale Scale() const { return scale; }
    const std::vector<CTimeTicks::STick>& Ticks() const { return ticks; }
    std::vector<COutageTrack::SOutage> OutagesShown() const;
    bool RatesShown() const { return ratesShown; }
    QRect PlotArea() const { return plot; }
    int Columns() const;
    // The legend's text of a track: its name and its lowest, mean and highest value in view.
    QString LegendText(ETrack track) const;
    // The read-out for the pointer at `position`; empty outside the plot.
    QString ReadoutAt(const QPoint& position) const;
    QString Readout() const { return readout; }
    // The time at column `x` of the widget.
    std::int64_t TimeAt(int x) const;
    int XOf(std::int64_t time) const;

signals:
    // The user zoomed or panned: the window reads the new span and shows its length.
    void ViewChanged();
    void ReadoutChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SLegendEntry
    {
        QString text;
        QColor colour;
        enum EShape
        {
            Solid,
            Dashed,
            Band
        } shape;
    };
    double ToUnit(double bytesPerSecond) const;
    QString SpeedText(double bytesPerSecond) const;
    void Layout();
    void Recount();
    void UpdateReadout();
    void ViewMoved();
    std::vector<SLegendEntry> LegendEntries() const;
    int LegendHeight() const;
    void PaintGrid(QPainter& painter) const;
    void PaintOutages(QPainter& painter) const;
    void PaintTrack(QPainter& painter, ETrack track) const;
    void PaintCrosshair(QPainter& painter) const;
    void PaintLegend(QPainter& painter) const;
    QColor ColourOf(ETrack track) const;
    static QColor OutageColour(COutageTrack::EKind kind, bool dark);
    std::optional<COutageTrack::SOutage> OutageAt(int x) const;

    CSpeedData data;
    CViewSpan view;
    int speedUnit = 0;
    std::int64_t gapSeconds = 40;
    bool showRates = false;
    bool ratesShown = false;
    std::array<std::vector<CSpeedTrack::SColumn>, TrackCount> columns;
    std::array<std::optional<CSpeedTrack::SStats>, TrackCount> stats;
    SValueScale scale;
    std::vector<CTimeTicks::STick> ticks;
    QRect plot;
    std::optional<QPoint> pointer;
    std::optional<int> dragFrom;
    QString readout;
};
