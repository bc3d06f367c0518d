#include "ui/graph/UsagePage.h"

#include "resources/StringIds.h"
#include "ui/graph/GraphPalette.h"
#include "ui/graph/GraphText.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kBytesPerMegabyte = 1048576.0;
constexpr double kBytesPerGigabyte = 1073741824.0;
constexpr double kHeadroom = 1.1;
constexpr double kHundredths = 100.0; // the amounts' two decimals
constexpr int kPercent = 100;
constexpr int kUprightLabels = -90; // 31 dates side by side fit only standing up

enum EColumn
{
    ColumnMonth,
    ColumnReceived,
    ColumnSent,
    ColumnTotal,
    ColumnAllowance,
    ColumnDays,
    ColumnCount
};

// Below a gigabyte in megabytes, so that a quiet month does not read 0.00; in gigabytes from
// where the megabytes would read 1024.00.
QString Amount(std::int64_t bytes)
{
    const double hundredthsOfMegabytes =
        std::round(static_cast<double>(bytes) / kBytesPerMegabyte * kHundredths);
    const bool large = hundredthsOfMegabytes >= kBytesPerGigabyte / kBytesPerMegabyte * kHundredths;
    return QLocale().toString(static_cast<double>(bytes) /
                                  (large ? kBytesPerGigabyte : kBytesPerMegabyte),
                              'f', 2) +
           QLatin1Char(' ') +
           graph_text::Load(large ? strings::IDS_GRAPH_UNIT_GB : strings::IDS_UNIT_MB);
}

QString Share(std::int64_t bytes, int allowanceGigabytes)
{
    if (allowanceGigabytes <= 0)
        return QString();
    const double share = static_cast<double>(bytes) /
                         (static_cast<double>(allowanceGigabytes) * kBytesPerGigabyte) * kPercent;
    return QLocale().toString(share, 'f', 1) + QLatin1Char('%');
}

} // namespace

CUsagePage::CUsagePage(QWidget* parent)
    : QWidget(parent), chart(new QChart), view(new QChartView(chart)),
      received(new QBarSet(graph_text::Load(strings::IDS_GRAPH_RECEIVED))),
      sent(new QBarSet(graph_text::Load(strings::IDS_GRAPH_SENT))), dayAxis(new QBarCategoryAxis),
      valueAxis(new QValueAxis), allowanceLine(new QLineSeries), summary(new QLabel),
      table(new QTableWidget(kMonths, ColumnCount))
{
    auto* bars = new QBarSeries;
    bars->append(received);
    bars->append(sent);
    chart->addSeries(bars);
    allowanceLine->setName(graph_text::Load(strings::IDS_GRAPH_DAILY_ALLOWANCE));
    chart->addSeries(allowanceLine);
    chart->setTitle(graph_text::Load(strings::IDS_GRAPH_LAST_31_DAYS));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->addAxis(dayAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    dayAxis->setLabelsAngle(kUprightLabels);
    dayAxis->setTruncateLabels(false);
    valueAxis->setTitleText(graph_text::Load(strings::IDS_UNIT_MB));
    valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(bars), static_cast<QAbstractSeries*>(allowanceLine)}) {
        series->attachAxis(dayAxis);
        series->attachAxis(valueAxis);
    }
    view->setRenderHint(QPainter::Antialiasing);

    table->setHorizontalHeaderLabels(
        {graph_text::Load(strings::IDS_GRAPH_MONTH), graph_text::Load(strings::IDS_GRAPH_RECEIVED),
         graph_text::Load(strings::IDS_GRAPH_SENT), graph_text::Load(strings::IDS_GRAPH_TOTAL),
         graph_text::Load(strings::IDS_GRAPH_ALLOWANCE_USED),
         graph_text::Load(strings::IDS_GRAPH_DAYS_RECORDED)});
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view, 3);
    layout->addWidget(summary);
    auto* monthsTitle = new QLabel(graph_text::Load(strings::IDS_GRAPH_LAST_12_MONTHS));
    layout->addWidget(monthsTitle);
    layout->addWidget(table, 2);
    ApplyPalette();
}

void CUsagePage::SetMonthlyAllowance(int gigabytes)
{
    allowanceGigabytes = std::max(gigabytes, 0);
}

void CUsagePage::Show(const CUsageTotals& totals, SCivilDate today)
{
    ShowDays(totals, today);
    ShowMonths(totals, today);
}

void CUsagePage::ShowDays(const CUsageTotals& totals, SCivilDate today)
{
    received->remove(0, received->count());
    sent->remove(0, sent->count());
    allowanceLine->clear();
    QStringList labels;
    double highest = 0.0;
    for (int back = kDays - 1; back >= 0; --back) {
        const SCivilDate date = today.AddDays(-back);
        const CUsageTotals::SUsage usage = totals.Day(date);
        const double down = static_cast<double>(usage.received) / kBytesPerMegabyte;
        const double up = static_cast<double>(usage.sent) / kBytesPerMegabyte;
        received->append(down);
        sent->append(up);
        highest = std::max({highest, down, up});
        // The day's share of its month's allowance.
        if (allowanceGigabytes > 0) {
            const double daily = allowanceGigabytes * (kBytesPerGigabyte / kBytesPerMegabyte) /
                                 SCivilDate::DaysInMonth(date.year, date.month);
            allowanceLine->append(kDays - 1 - back, daily);
            highest = std::max(highest, daily);
        }
        // Categories must differ: the same day of two months shows with its month.
        labels.append(QDate(date.year, date.month, date.day).toString(QStringLiteral("MM-dd")));
    }
    dayAxis->clear();
    dayAxis->append(labels);
    allowanceLine->setVisible(allowanceGigabytes > 0);
    valueAxis->setRange(0.0, highest > 0.0 ? highest * kHeadroom : 1.0);
    valueAxis->applyNiceNumbers();
    valueAxis->setMin(0.0);

    const CUsageTotals::SUsage month = totals.Month(today.year, today.month);
    QString text = graph_text::Load(strings::IDS_GRAPH_THIS_MONTH) + QStringLiteral(": ") +
                   Amount(month.Total());
    if (allowanceGigabytes > 0)
        text += QStringLiteral(" (") + Share(month.Total(), allowanceGigabytes) + QLatin1Char(' ') +
                graph_text::Load(strings::IDS_GRAPH_OF_ALLOWANCE) + QLatin1Char(' ') +
                QLocale().toString(allowanceGigabytes) + QLatin1Char(' ') +
                graph_text::Load(strings::IDS_GRAPH_UNIT_GB) + QLatin1Char(')');
    summary->setText(text);
}

void CUsagePage::ShowMonths(const CUsageTotals& totals, SCivilDate today)
{
    const QLocale locale;
    for (int row = 0; row < kMonths; ++row) {
        const SCivilDate first = today.AddMonths(-row);
        const CUsageTotals::SUsage usage = totals.Month(first.year, first.month);
        const QString cells[ColumnCount] = {
            locale.toString(QDate(first.year, first.month, 1), QStringLiteral("MMMM yyyy")),
            Amount(usage.received),
            Amount(usage.sent),
            Amount(usage.Total()),
            Share(usage.Total(), allowanceGigabytes),
            QString::number(usage.daysRecorded)};
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column != ColumnMonth)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, column, item);
        }
    }
}

QString CUsagePage::Summary() const
{
    return summary->text();
}

void CUsagePage::ApplyPalette()
{
    const CGraphPalette palette(this->palette());
    chart->setBackgroundBrush(palette.Background());
    chart->setTitleBrush(palette.Text());
    chart->legend()->setLabelColor(palette.Text());
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(dayAxis), static_cast<QAbstractAxis*>(valueAxis)}) {
        axis->setLabelsColor(palette.Text());
        axis->setTitleBrush(palette.Text());
        axis->setGridLineColor(palette.Grid());
        axis->setLinePenColor(palette.Grid());
    }
    received->setColor(palette.Downstream());
    received->setBorderColor(palette.Downstream());
    sent->setColor(palette.Upstream());
    sent->setBorderColor(palette.Upstream());
    allowanceLine->setPen(QPen(palette.Allowance(), 2, Qt::DashLine));
}

void CUsagePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyPalette();
}
