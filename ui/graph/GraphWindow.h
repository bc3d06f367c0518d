#pragma once

#include "platform/Clock.h"
#include "samples/CivilDate.h"
#include "samples/Sample.h"
#include "samples/SamplesReader.h"
#include "samples/UsageTotals.h"
#include "ui/graph/GraphView.h"

#include <QTimer>
#include <QWidget>
#include <ctime>
#include <functional>
#include <string>

class CSpeedChart;
class CUsagePage;
class QComboBox;
class QLabel;
class QTabWidget;

// The graph window: a resizable window of its own with the pages "Speed" (the current speeds
// and line rates over a chosen span) and "Usage" (daily and monthly totals). It reads its span
// from the samples files when it opens, so a restart does not empty it, and then follows every
// new reading handed to AddSample.
class CGraphWindow : public QWidget, public IGraphView
{
    Q_OBJECT

public:
    static constexpr int kDefaultWidth = 760;
    static constexpr int kDefaultHeight = 480;

    // The samples files are in `samplesFolder` (as CSamplesLog takes it).
    explicit CGraphWindow(std::string samplesFolder, QWidget* parent = nullptr);
    ~CGraphWindow() override;

    static std::int64_t SpanSeconds(int span);

    QWidget* Widget() override { return this; }
    // Test seam: the current time (the span ends there).
    void SetClock(Clock newClock) override;
    // As the main window's speed texts: 1 for Kbps, else KB/s.
    void SetSpeedUnit(int unit) override;
    // The session's poll interval: readings further apart than about three of them have a gap.
    void SetPollInterval(int seconds) override;
    // 0 = none.
    void SetMonthlyAllowance(int gigabytes) override;
    // One of ESpan; another value is the first span. Reloads when the window has loaded.
    void SetSpan(int span) override;
    int Span() const override;
    // Where the window is, as plain values for the settings; a width or height of 0 means never
    // placed (the default size, wherever the window manager puts it). A place on no screen is
    // not taken, so the window cannot open out of reach. Where the desktop places every
    // window itself and tells no client where (Wayland), only the size is taken, and the place
    // given is the one handed back, kept for the next session on X11.
    void SetPlacement(int left, int top, int width, int height) override;
    void GetPlacement(int& left, int& top, int& width, int& height) const override;
    void SetClosedHandler(std::function<void()> handler) override;
    // Whether a window can place itself and learn its place (X11 yes, Wayland no).
    static bool WindowsPlaceThemselves();

    // Reads the span's samples from the files and draws them; false when a file could not be
    // read (what could be read is shown).
    bool Reload();

    CSpeedChart* SpeedChart() const { return speedChart; }
    CUsagePage* UsagePage() const { return usagePage; }
    QTabWidget* Pages() const { return pages; }
    QComboBox* SpanSelector() const { return spanSelector; }
    QString Readout() const;

public slots:
    // A new reading, counted in the usage totals and, once the window has loaded, drawn when
    // the event loop next runs (a burst of readings is drawn once).
    void AddSample(const SSample& sample) override;

signals:
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The place given last, handed back where the window cannot learn its own.
    int keptLeft = 0;
    int keptTop = 0;
    std::time_t Now() const;
    bool LoadUsage();
    void ShowUsage();
    void PageChanged(int index);
    void RedrawNow();

    CSamplesReader reader;
    Clock clock;
    CUsageTotals usage;
    bool loaded = false;
    bool usageLoaded = false;
    QTabWidget* pages;
    QComboBox* spanSelector;
    CSpeedChart* speedChart;
    QLabel* readout;
    CUsagePage* usagePage;
    QTimer tick; // moves the time axis on while no readings come
    QTimer redraw;
    std::int64_t latestSample = 0;
};
