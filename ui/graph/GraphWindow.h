#pragma once

#include "platform/Clock.h"
#include "samples/CivilDate.h"
#include "samples/Sample.h"
#include "samples/UsageTotals.h"
#include "ui/graph/GraphView.h"

#include <QTimer>
#include <QWidget>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSamplesLoader;
class CSpeedChart;
class CSpeedData;
class CUsagePage;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

// The graph window: a resizable window of its own with the pages "Speed" (the current speeds
// and line rates over a chosen span) and "Usage" (daily and monthly totals). It reads its span
// from the samples files when it opens, so a restart does not empty it, and then follows every
// new reading handed to AddSample. The files are read on a thread of its own: the span again
// when the user zooms or pans, the usage totals once, kept up by the readings that come.
class CGraphWindow : public QWidget, public IGraphView
{
    Q_OBJECT

public:
    static constexpr int kDefaultWidth = 760;
    static constexpr int kDefaultHeight = 560;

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
    // The day of the month a billing month starts on (1-28).
    void SetBillingDay(int day) override;
    // How far back the files go: the view pans back over that many days at most.
    void SetDaysKept(int days) override;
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

    // Reads the span's samples from the files (and, the first time, the usage totals) and
    // draws them when they have been read; SpanRead tells whether every file could be read
    // (what could be read is shown).
    void Reload();
    // A read of the span or the usage is under way.
    bool Loading() const;

    CSpeedChart* SpeedChart() const { return speedChart; }
    CUsagePage* UsagePage() const { return usagePage; }
    QTabWidget* Pages() const { return pages; }
    QComboBox* SpanSelector() const { return spanSelector; }
    QPushButton* NowButton() const { return nowButton; }
    QCheckBox* RatesBox() const { return ratesBox; }
    CSamplesLoader* Loader() const { return loader.get(); }
    QString Readout() const;

public slots:
    // A new reading, counted in the usage totals and, once the window has loaded, drawn when
    // the event loop next runs (a burst of readings is drawn once).
    void AddSample(const SSample& sample) override;

signals:
    void Closed();
    void SpanRead(bool complete);
    void UsageRead(bool complete);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The place given last, handed back where the window cannot learn its own.
    int keptLeft = 0;
    int keptTop = 0;
    std::time_t Now() const;
    void LoadSpan();
    void LoadUsage();
    void SpanLoaded(int serial, const std::shared_ptr<const CSpeedData>& data, bool complete);
    void UsageLoaded(std::int64_t to, const std::shared_ptr<const CUsageTotals>& totals,
                     bool complete);
    void ShowUsage();
    void RedrawNow();
    void SpanChosen(int index);
    void ViewChanged();
    void ShowSpanLength();
    void UpdateLimits();

    std::unique_ptr<CSamplesLoader> loader;
    Clock clock;
    CUsageTotals usage;
    bool loaded = false;
    bool usageLoaded = false;
    bool usageLoading = false;
    int spanSerial = 0;
    int spanLoading = 0;        // the serial of the read under way, 0 when none
    bool showingLength = false; // the span box shows a zoomed span, not a chosen one
    int chosenSpan = Span10Minutes;
    int daysKept = 31;
    std::int64_t gapSeconds = 40;
    // Readings that came while a read was under way, added to what it brings.
    std::vector<SSample> sinceSpanRequest;
    std::vector<SSample> sinceUsageRequest;
    QTabWidget* pages;
    QComboBox* spanSelector;
    QPushButton* nowButton;
    QCheckBox* ratesBox;
    CSpeedChart* speedChart;
    CUsagePage* usagePage;
    QTimer tick; // moves the time axis on while no readings come
    QTimer redraw;
    QTimer viewSettled; // a read once the wheel or the drag has paused
    std::int64_t latestSample = 0;
};
