#include "ui/graph/GraphWindow.h"

#include "resources/StringIds.h"
#include "ui/graph/GraphText.h"
#include "ui/graph/SpeedChart.h"
#include "ui/graph/UsagePage.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr std::int64_t kSpanSeconds[CGraphWindow::SpanCount] = {600, 3600, 86400, 604800};
constexpr unsigned kSpanNames[CGraphWindow::SpanCount] = {
    strings::IDS_GRAPH_SPAN_10_MINUTES, strings::IDS_GRAPH_SPAN_1_HOUR,
    strings::IDS_GRAPH_SPAN_24_HOURS, strings::IDS_GRAPH_SPAN_7_DAYS};
constexpr int kDefaultPollSeconds = 10;
// A reading may come late by a poll or two (a slow router) before the line breaks.
constexpr int kPollsBeforeGap = 3;
constexpr int kGapSlackSeconds = 10;
constexpr int kTickMilliseconds = 10000;
constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t GapFor(int pollSeconds)
{
    return static_cast<std::int64_t>(std::max(pollSeconds, 1)) * kPollsBeforeGap + kGapSlackSeconds;
}

} // namespace

CGraphWindow::CGraphWindow(std::string samplesFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), reader(std::move(samplesFolder)), pages(new QTabWidget),
      spanSelector(new QComboBox), speedChart(new CSpeedChart), readout(new QLabel),
      usagePage(new CUsagePage)
{
    setWindowTitle(graph_text::Load(strings::IDS_GRAPH_TITLE));
    resize(kDefaultWidth, kDefaultHeight);

    for (unsigned name : kSpanNames)
        spanSelector->addItem(graph_text::Load(name));
    auto* spanLabel = new QLabel(graph_text::Load(strings::IDS_GRAPH_SPAN));
    spanLabel->setBuddy(spanSelector);
    auto* controls = new QHBoxLayout;
    controls->addWidget(spanLabel);
    controls->addWidget(spanSelector);
    controls->addStretch();
    readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* speedPage = new QWidget;
    auto* speedLayout = new QVBoxLayout(speedPage);
    speedLayout->addLayout(controls);
    speedLayout->addWidget(speedChart, 1);
    speedLayout->addWidget(readout);
    pages->addTab(speedPage, graph_text::Load(strings::IDS_GRAPH_SPEED_TAB));
    pages->addTab(usagePage, graph_text::Load(strings::IDS_GRAPH_USAGE_TAB));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);

    SetPollInterval(kDefaultPollSeconds);
    speedChart->SetSpan(SpanSeconds(Span10Minutes));
    connect(spanSelector, &QComboBox::currentIndexChanged, this, [this](int) {
        if (loaded)
            Reload();
    });
    connect(speedChart, &CSpeedChart::ReadoutChanged, readout, &QLabel::setText);
    connect(pages, &QTabWidget::currentChanged, this, &CGraphWindow::PageChanged);
    tick.setInterval(kTickMilliseconds);
    connect(&tick, &QTimer::timeout, this, &CGraphWindow::RedrawNow);
    redraw.setSingleShot(true);
    redraw.setInterval(0);
    connect(&redraw, &QTimer::timeout, this, &CGraphWindow::RedrawNow);
}

CGraphWindow::~CGraphWindow() = default;

std::int64_t CGraphWindow::SpanSeconds(int span)
{
    return kSpanSeconds[span >= 0 && span < SpanCount ? span : Span10Minutes];
}

void CGraphWindow::SetClosedHandler(std::function<void()> handler)
{
    connect(this, &CGraphWindow::Closed, this, std::move(handler));
}

void CGraphWindow::SetClock(Clock newClock)
{
    clock = std::move(newClock);
}

std::time_t CGraphWindow::Now() const
{
    return clock.Wall();
}

void CGraphWindow::SetSpeedUnit(int unit)
{
    speedChart->SetSpeedUnit(unit);
}

void CGraphWindow::SetPollInterval(int seconds)
{
    speedChart->SetGap(GapFor(seconds));
}

void CGraphWindow::SetMonthlyAllowance(int gigabytes)
{
    usagePage->SetMonthlyAllowance(gigabytes);
    if (usageLoaded)
        ShowUsage();
}

void CGraphWindow::SetSpan(int span)
{
    spanSelector->setCurrentIndex(span >= 0 && span < SpanCount ? span : Span10Minutes);
}

int CGraphWindow::Span() const
{
    return spanSelector->currentIndex();
}

bool CGraphWindow::WindowsPlaceThemselves()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void CGraphWindow::SetPlacement(int left, int top, int width, int height)
{
    keptLeft = left;
    keptTop = top;
    if (width <= 0 || height <= 0)
        return;
    resize(width, height);
    if (!WindowsPlaceThemselves())
        return;
    const QRect wanted(left, top, width, height);
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(wanted)) {
            move(left, top);
            return;
        }
    }
}

void CGraphWindow::GetPlacement(int& left, int& top, int& width, int& height) const
{
    left = WindowsPlaceThemselves() ? pos().x() : keptLeft;
    top = WindowsPlaceThemselves() ? pos().y() : keptTop;
    width = size().width();
    height = size().height();
}

bool CGraphWindow::Reload()
{
    loaded = true;
    const std::int64_t now = Now();
    const std::int64_t span = SpanSeconds(Span());
    speedChart->SetSpan(span);
    const bool read =
        reader.ForEach(now - span, now, [this](const SSample& sample) { speedChart->Add(sample); });
    speedChart->Redraw(now);
    if (usageLoaded || pages->currentWidget() == usagePage)
        return LoadUsage() && read;
    return read;
}

bool CGraphWindow::LoadUsage()
{
    usageLoaded = true;
    usage.Clear();
    const std::time_t now = Now();
    const SCivilDate first = SCivilDate::Local(now).AddMonths(-(CUsagePage::kMonths - 1));
    // A day early: the files are picked by local date, and the first day must be among them.
    const std::int64_t from = (first.ToDays() - 1) * kSecondsPerDay;
    const bool read =
        reader.ForEach(from, now, [this](const SSample& sample) { usage.Add(sample); });
    ShowUsage();
    return read;
}

void CGraphWindow::ShowUsage()
{
    usagePage->Show(usage, SCivilDate::Local(Now()));
}

void CGraphWindow::PageChanged(int index)
{
    if (pages->widget(index) != usagePage)
        return;
    if (usageLoaded)
        ShowUsage();
    else
        LoadUsage();
}

void CGraphWindow::AddSample(const SSample& sample)
{
    if (usageLoaded)
        usage.Add(sample);
    if (!loaded)
        return;
    speedChart->Add(sample);
    latestSample = std::max(latestSample, sample.time);
    redraw.start();
}

void CGraphWindow::RedrawNow()
{
    redraw.stop();
    speedChart->Redraw(std::max<std::int64_t>(Now(), latestSample));
    if (usageLoaded && pages->currentWidget() == usagePage)
        ShowUsage();
}

QString CGraphWindow::Readout() const
{
    return readout->text();
}

void CGraphWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!loaded)
        Reload();
    tick.start();
}

void CGraphWindow::closeEvent(QCloseEvent* event)
{
    tick.stop();
    QWidget::closeEvent(event);
    emit Closed();
}
