#pragma once

#include "samples/Sample.h"
#include "samples/SpeedTrack.h"

#include <QChartView>
#include <array>
#include <vector>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// The speed page's chart: downstream and upstream current speed as solid lines, the two line
// rates dashed, over a span that ends now, in the main window's speed unit. Each run of readings
// is a series of its own, so no line crosses a gap. The pointer's time and the values there are
// offered as a text.
class CSpeedChart : public QChartView
{
    Q_OBJECT

public:
    enum ETrack
    {
        TrackDownstream,
        TrackUpstream,
        TrackDownRate,
        TrackUpRate,
        TrackCount
    };
    // The 7-day span is held at this many slices at most (a 4K screen's width), whatever the
    // poll interval; drawing narrows it to the chart's own width.
    static constexpr std::int64_t kStoredColumns = 3840;

    explicit CSpeedChart(QWidget* parent = nullptr);
    ~CSpeedChart() override;

    // The unit as the speed texts take it (1: Kbps, else KB/s).
    void SetSpeedUnit(int unit);
    // Forgets every reading; the span ends at the time given to Redraw.
    void SetSpan(std::int64_t seconds);
    // Readings further apart than this are drawn with a gap between.
    void SetGap(std::int64_t seconds);
    void Clear();
    void Add(const SSample& sample);
    // Draws the span that ends at `now` (seconds since the epoch).
    void Redraw(std::int64_t now);

    // The series that show the runs of a track, in time order (for tests and the readout).
    std::vector<QLineSeries*> RunsOf(ETrack track) const;
    std::size_t HeldPoints() const;
    // The readout for the pointer at `position` in the view's coordinates.
    QString ReadoutAt(const QPoint& position) const;

signals:
    void ReadoutChanged(const QString& text);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLineSeries* MakeSeries(ETrack track);
    void ApplyPalette();
    void ShowRuns(ETrack track, const std::vector<CSpeedTrack::Run>& runs);
    double ToUnit(double bytesPerSecond) const;
    int Columns() const;

    QChart* plot;
    QDateTimeAxis* timeAxis;
    QValueAxis* valueAxis;
    std::array<CSpeedTrack, TrackCount> tracks;
    std::array<std::vector<QLineSeries*>, TrackCount> series; // [0] carries the legend entry
    std::array<std::size_t, TrackCount> shown{};
    int speedUnit = 0;
    std::int64_t spanSeconds = 600;
    std::int64_t gapSeconds = 40;
    std::int64_t drawnUntil = 0;
};
