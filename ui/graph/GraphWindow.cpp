/*
 * Builds the two-page graph window and ties together its chart, its usage page and the loader that
 * reads samples in the background. The chart holds the view: a chosen span, a zoom or a pan
 * changes it, and LoadSpan then asks the loader for that range. Answers come back as signals, and
 * readings that arrived meanwhile are added on top. Span reads carry a serial, so a late answer to
 * an older request is dropped, while usage totals are read once and then counted up. UpdateLimits
 * runs before ShowSpan and before a reload's read, so the chart knows the present time by then.
 */
#include "ui/graph/GraphWindow.h"

#include "resources/StringIds.h"
#include "ui/graph/GraphText.h"
#include "ui/graph/SamplesLoader.h"
#include "ui/graph/SpeedChart.h"
#include "ui/graph/UsagePage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Indexed by ESpan like kSpanNames, so both must keep the enum's order.
constexpr std::int64_t kSpanSeconds[CGraphWindow::SpanCount] = {600, 3600, 86400, 604800};
constexpr unsigned kSpanNames[CGraphWindow::SpanCount] = {
    strings::IDS_GRAPH_SPAN_10_MINUTES, strings::IDS_GRAPH_SPAN_1_HOUR,
    strings::IDS_GRAPH_SPAN_24_HOURS, strings::IDS_GRAPH_SPAN_7_DAYS};
constexpr int kDefaultPollSeconds = 10;
// A reading may come late by a poll or two (a slow router) before the line breaks.
constexpr int kPollsBeforeGap = 3;
constexpr int kGapSlackSeconds = 10;
constexpr int kTickMilliseconds = 10000;
constexpr int kSettleMilliseconds = 150;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;

// The slack is added once, after the multiplication: a 10 s poll gives 10 * 3 + 10 = 40 s. A poll
// of 0 or less counts as 1 s and gives 13.
std::int64_t GapFor(int pollSeconds)
{
    return static_cast<std::int64_t>(std::max(pollSeconds, 1)) * kPollsBeforeGap + kGapSlackSeconds;
}

// The zoomed span as the span box shows it: "3 h 20 min", "2 d 6 h".
QString SpanLength(std::int64_t seconds)
{
    // Counts are whole units, cut and not rounded: 12000 s is 3 h and 1200 s over, so "3 h 20
    // min". A remainder under one smaller unit is left out, so 3630 s reads "1 h", and a span
    // under a minute reads as 0 minutes.
    const auto unit = [](std::int64_t count, unsigned id) {
        return QString::number(count) + QLatin1Char(' ') + graph_text::Load(id);
    };
    if (seconds < kHour)
        return unit(seconds / kMinute, strings::IDS_GRAPH_MINUTES);
    if (seconds < kSecondsPerDay) {
        const QString hours = unit(seconds / kHour, strings::IDS_GRAPH_HOURS);
        return seconds % kHour < kMinute
                   ? hours
                   : hours + QLatin1Char(' ') +
                         unit(seconds % kHour / kMinute, strings::IDS_GRAPH_MINUTES);
    }
    const QString days = unit(seconds / kSecondsPerDay, strings::IDS_GRAPH_DAYS);
    return seconds % kSecondsPerDay < kHour
               ? days
               : days + QLatin1Char(' ') +
                     unit(seconds % kSecondsPerDay / kHour, strings::IDS_GRAPH_HOURS);
}

} // namespace

CGraphWindow::CGraphWindow(std::string samplesFolder, QWidget* parent)
    : QWidget(parent, Qt::Window),
      loader(std::make_unique<CSamplesLoader>(std::move(samplesFolder))), pages(new QTabWidget),
      spanSelector(new QComboBox),
      nowButton(new QPushButton(graph_text::Load(strings::IDS_GRAPH_NOW))),
      ratesBox(new QCheckBox(graph_text::Load(strings::IDS_GRAPH_SHOW_RATES))),
      speedChart(new CSpeedChart), usagePage(new CUsagePage)
{
    setWindowTitle(graph_text::Load(strings::IDS_GRAPH_TITLE));
    resize(kDefaultWidth, kDefaultHeight);

    // Filled before currentIndexChanged is connected: the first item added becomes the current
    // one, and SpanChosen would otherwise run on a half-built window.
    for (unsigned name : kSpanNames)
        spanSelector->addItem(graph_text::Load(name));
    spanSelector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* spanLabel = new QLabel(graph_text::Load(strings::IDS_GRAPH_SPAN));
    spanLabel->setBuddy(spanSelector);
    auto* controls = new QHBoxLayout;
    controls->addWidget(spanLabel);
    controls->addWidget(spanSelector);
    controls->addWidget(nowButton);
    controls->addStretch();
    controls->addWidget(ratesBox);
    auto* speedPage = new QWidget;
    auto* speedLayout = new QVBoxLayout(speedPage);
    speedLayout->addLayout(controls);
    speedLayout->addWidget(speedChart, 1);
    // Home returns to now wherever the focus is on the page, as the Now button does.
    auto* home = new QShortcut(QKeySequence(Qt::Key_Home), speedPage);
    home->setContext(Qt::WidgetWithChildrenShortcut);
    connect(home, &QShortcut::activated, speedChart, &CSpeedChart::GoLive);
    pages->addTab(speedPage, graph_text::Load(strings::IDS_GRAPH_SPEED_TAB));
    pages->addTab(usagePage, graph_text::Load(strings::IDS_GRAPH_USAGE_TAB));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);

    SetPollInterval(kDefaultPollSeconds);
    connect(spanSelector, &QComboBox::currentIndexChanged, this, &CGraphWindow::SpanChosen);
    connect(nowButton, &QPushButton::clicked, speedChart, &CSpeedChart::GoLive);
    connect(ratesBox, &QCheckBox::toggled, speedChart, &CSpeedChart::SetShowRates);
    connect(speedChart, &CSpeedChart::ViewChanged, this, &CGraphWindow::ViewChanged);
    connect(loader.get(), &CSamplesLoader::SpanLoaded, this, &CGraphWindow::SpanLoaded);
    connect(loader.get(), &CSamplesLoader::UsageLoaded, this, &CGraphWindow::UsageLoaded);
    tick.setInterval(kTickMilliseconds);
    connect(&tick, &QTimer::timeout, this, &CGraphWindow::RedrawNow);
    redraw.setSingleShot(true);
    // A zero interval fires once the events already waiting are handled, which is what gathers a
    // burst of readings into one drawing.
    redraw.setInterval(0);
    connect(&redraw, &QTimer::timeout, this, &CGraphWindow::RedrawNow);
    viewSettled.setSingleShot(true);
    viewSettled.setInterval(kSettleMilliseconds);
    connect(&viewSettled, &QTimer::timeout, this, &CGraphWindow::LoadSpan);
    UpdateLimits();
    speedChart->ShowSpan(SpanSeconds(Span10Minutes));
}

// The loader goes first (declared first, so destroyed last otherwise): a read under way stops.
CGraphWindow::~CGraphWindow()
{
    // Destroying the loader joins its threads, so this can wait briefly, but no read outlives the
    // window's other members.
    loader.reset();
}

std::int64_t CGraphWindow::SpanSeconds(int span)
{
    return kSpanSeconds[span >= 0 && span < SpanCount ? span : Span10Minutes];
}

void CGraphWindow::SetClosedHandler(std::function<void()> handler)
{
    // The handler is connected to a signal, so a second call adds a handler and does not replace
    // the first.
    connect(this, &CGraphWindow::Closed, this, std::move(handler));
}

void CGraphWindow::SetClock(Clock newClock)
{
    clock = std::move(newClock);
    UpdateLimits();
    speedChart->ShowSpan(SpanSeconds(chosenSpan));
}

std::time_t CGraphWindow::Now() const
{
    return clock.Wall();
}

void CGraphWindow::UpdateLimits()
{
    // A reading stamped later than the clock still lies within the limits, because the later of
    // the two times is the end.
    const std::int64_t now = std::max<std::int64_t>(Now(), latestSample);
    speedChart->SetLimits(now - static_cast<std::int64_t>(std::max(daysKept, 1)) * kSecondsPerDay,
                          now);
}

void CGraphWindow::SetSpeedUnit(int unit)
{
    speedChart->SetSpeedUnit(unit);
}

void CGraphWindow::SetPollInterval(int seconds)
{
    gapSeconds = GapFor(seconds);
    // The chart takes the new gap at once; the files are read with it from the next LoadSpan on.
    speedChart->SetGap(gapSeconds);
}

void CGraphWindow::SetMonthlyAllowance(int gigabytes)
{
    usagePage->SetMonthlyAllowance(gigabytes);
    // Before the totals are there, the page only keeps the value; UsageLoaded shows it later.
    if (usageLoaded)
        ShowUsage();
}

void CGraphWindow::SetBillingDay(int day)
{
    usagePage->SetBillingDay(day);
    if (usageLoaded)
        ShowUsage();
}

void CGraphWindow::SetDaysKept(int days)
{
    daysKept = days;
    UpdateLimits();
}

void CGraphWindow::SetSpan(int span)
{
    // The work is done in SpanChosen, through the box's signal. Setting the index that is already
    // current emits nothing, so the view then stays as it is.
    spanSelector->setCurrentIndex(span >= 0 && span < SpanCount ? span : Span10Minutes);
}

int CGraphWindow::Span() const
{
    return chosenSpan;
}

void CGraphWindow::SpanChosen(int index)
{
    if (index < 0 || index >= SpanCount)
        return; // the zoomed span's own entry
    // The extra entry sits at index 4, after the four fixed ones, and is no longer current here.
    // It goes as soon as a fixed span is picked.
    if (showingLength) {
        const QSignalBlocker blocker(spanSelector);
        spanSelector->removeItem(SpanCount);
        showingLength = false;
    }
    // Set before ShowSpan, since ShowSpanLength compares the view with chosenSpan to decide what
    // the box says.
    chosenSpan = index;
    UpdateLimits();
    speedChart->ShowSpan(SpanSeconds(index));
    // Before the first load there is nothing to replace; showEvent will read the span chosen by
    // then.
    if (loaded)
        Reload();
}

void CGraphWindow::ViewChanged()
{
    ShowSpanLength();
    // Each change starts the 150 ms anew, so a long drag ends in one read, not in one per step.
    viewSettled.start();
}

void CGraphWindow::ShowSpanLength()
{
    const CViewSpan& view = speedChart->View();
    // Without the blocker, setting the index would call SpanChosen, which shows the fixed span
    // again and so undoes the user's zoom or pan.
    const QSignalBlocker blocker(spanSelector);
    // Both must hold: an hour panned back into the past has the chosen length but is not live, so
    // it gets the extra entry as well.
    const bool chosen = view.IsLive() && view.Span() == SpanSeconds(chosenSpan);
    if (chosen) {
        if (showingLength)
            spanSelector->removeItem(SpanCount);
        showingLength = false;
        spanSelector->setCurrentIndex(chosenSpan);
        return;
    }
    if (!showingLength)
        spanSelector->addItem(QString());
    showingLength = true;
    spanSelector->setItemText(SpanCount, SpanLength(view.Span()));
    spanSelector->setCurrentIndex(SpanCount);
}

bool CGraphWindow::WindowsPlaceThemselves()
{
    // A prefix test, so that variants such as "wayland-egl" count too.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void CGraphWindow::SetPlacement(int left, int top, int width, int height)
{
    // Kept before the size is checked, so GetPlacement can hand the place back on Wayland even
    // when no size was given.
    keptLeft = left;
    keptTop = top;
    if (width <= 0 || height <= 0)
        return;
    resize(width, height);
    if (!WindowsPlaceThemselves())
        return;
    const QRect wanted(left, top, width, height);
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Any overlap with one screen's usable area is enough. With none, the size still applies
        // and the place is left to the window manager.
        if (screen->availableGeometry().intersects(wanted)) {
            move(left, top);
            return;
        }
    }
}

void CGraphWindow::GetPlacement(int& left, int& top, int& width, int& height) const
{
    // pos() and move() both count the window frame, while size() and resize() both leave it out,
    // so saving and restoring does not make the window creep.
    left = WindowsPlaceThemselves() ? pos().x() : keptLeft;
    top = WindowsPlaceThemselves() ? pos().y() : keptTop;
    width = size().width();
    height = size().height();
}

void CGraphWindow::Reload()
{
    // Set first, so readings from here on reach the chart. The limits come before LoadSpan, which
    // takes its range from the chart's view.
    loaded = true;
    UpdateLimits();
    LoadSpan();
    if (!usageLoaded && !usageLoading)
        LoadUsage();
}

bool CGraphWindow::Loading() const
{
    return spanLoading != 0 || usageLoading;
}

void CGraphWindow::LoadSpan()
{
    const CViewSpan& view = speedChart->View();
    // Serials start at 1, which leaves 0 free to mean no read. If a zoom asks for 6 while 5 is
    // being read, only the answer to 6 is taken.
    spanLoading = ++spanSerial;
    sinceSpanRequest.clear();
    loader->LoadSpan({view.From(), view.To(), gapSeconds, spanLoading});
}

void CGraphWindow::SpanLoaded(int serial, const std::shared_ptr<const CSpeedData>& data,
                              bool complete)
{
    if (serial != spanLoading)
        return; // a newer read is on its way
    spanLoading = 0;
    // The file's data goes in before the kept readings, as those are the later ones.
    speedChart->Take(*data);
    for (const SSample& sample : sinceSpanRequest)
        speedChart->Add(sample);
    sinceSpanRequest.clear();
    speedChart->Redraw();
    emit SpanRead(complete);
}

void CGraphWindow::LoadUsage()
{
    usageLoading = true;
    sinceUsageRequest.clear();
    const std::time_t now = Now();
    SBillingMonth month =
        SBillingMonth::Containing(SCivilDate::Local(now), usagePage->BillingDay());
    // Steps back kMonths - 1 times, so the current billing month is the last of the kMonths
    // covered.
    for (int back = 1; back < CUsagePage::kMonths; ++back)
        month = month.Previous();
    const SCivilDate first = month.first;
    // A day early: the files are picked by local date, and the first day must be among them.
    const std::int64_t from = (first.ToDays() - 1) * kSecondsPerDay;
    loader->LoadUsage({from, now});
}

void CGraphWindow::UsageLoaded(std::int64_t to, const std::shared_ptr<const CUsageTotals>& totals,
                               bool complete)
{
    usageLoading = false;
    usageLoaded = true;
    usage = *totals;
    for (const SSample& sample : sinceUsageRequest) {
        // The read already covered everything up to `to`, and adding those again would count their
        // traffic twice: with `to` at 1000, a kept reading at 1000 is skipped and one at 1010 is
        // added.
        if (sample.time > to)
            usage.Add(sample);
    }
    sinceUsageRequest.clear();
    ShowUsage();
    emit UsageRead(complete);
}

void CGraphWindow::ShowUsage()
{
    usagePage->Show(usage, SCivilDate::Local(Now()));
}

void CGraphWindow::AddSample(const SSample& sample)
{
    // Usage is handled before the check on `loaded`. A reading that comes before any usage read is
    // not kept here, since that read takes its figures from the files.
    if (usageLoaded)
        usage.Add(sample);
    else if (usageLoading)
        sinceUsageRequest.push_back(sample);
    if (!loaded)
        return;
    speedChart->Add(sample);
    // Added to the chart and also kept, because the read under way will replace what the chart
    // holds now.
    if (spanLoading != 0)
        sinceSpanRequest.push_back(sample);
    latestSample = std::max(latestSample, sample.time);
    redraw.start();
}

void CGraphWindow::RedrawNow()
{
    // The tick lands here too; stopping the pending redraw spares a second drawing of the same
    // state.
    redraw.stop();
    UpdateLimits();
    speedChart->Redraw();
    // A hidden usage page is skipped; its totals still count up and show at a later redraw.
    if (usageLoaded && pages->currentWidget() == usagePage)
        ShowUsage();
}

QString CGraphWindow::Readout() const
{
    return speedChart->Readout();
}

void CGraphWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show reads. While hidden, the window still gets readings through AddSample,
    // so a reopened one is up to date.
    if (!loaded)
        Reload();
    tick.start();
}

void CGraphWindow::closeEvent(QCloseEvent* event)
{
    // No axis needs moving in a closed window; showEvent starts the tick again.
    tick.stop();
    QWidget::closeEvent(event);
    emit Closed();
}
