/*
 * Turns the usage totals handed to Show into a bar chart of days, a summary line with an allowance
 * bar, and a table of billing months. The constructor builds the widgets once, and each Show
 * empties and refills them. ShowSummary leaves its outlook in a member that ApplyPalette reads for
 * the warning colours, so the colouring runs last. The allowance and billing day setters only
 * store their values, which take effect at the next Show. A palette change recolours what is there
 * without needing the totals again.
 */
#include "ui/graph/UsagePage.h"

#include "resources/StringIds.h"
#include "ui/graph/GraphPalette.h"
#include "ui/graph/GraphText.h"
#include "ui/graph/ValueScale.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QProgressBar>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kBytesPerMegabyte = CUsagePage::kBytesPerMegabyte;
constexpr double kBytesPerGigabyte = CUsagePage::kBytesPerGigabyte;
constexpr double kBytesPerTerabyte = CUsagePage::kBytesPerTerabyte;
constexpr int kChartMinimumHeight = 180;
constexpr double kHundredths = 100.0; // the amounts' two decimals
constexpr int kPercent = 100;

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
    // Rounded the way the text will be, so the unit suits the printed figure: one byte short of a
    // gigabyte comes to 102399.9999 hundredths, rounds to 102400 and so reads 1.00 in gigabytes.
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
    // Without an allowance the cell stays empty, and the division below has no zero to meet.
    if (allowanceGigabytes <= 0)
        return QString();
    // Not held to 100: 150 GB against an allowance of 100 GB reads 150.0%.
    const double share = static_cast<double>(bytes) /
                         (static_cast<double>(allowanceGigabytes) * kBytesPerGigabyte) * kPercent;
    return QLocale().toString(share, 'f', 1) + QLatin1Char('%');
}

} // namespace

// The members are initialised in the order the class declares them, and view needs chart, so chart
// must stay declared before it. The objects are made without a parent: the view takes over the
// chart, and the layout below gives the widgets this page as their parent.
CUsagePage::CUsagePage(QWidget* parent)
    : QWidget(parent), chart(new QChart), view(new QChartView(chart)),
      received(new QBarSet(graph_text::Load(strings::IDS_GRAPH_RECEIVED))),
      sent(new QBarSet(graph_text::Load(strings::IDS_GRAPH_SENT))), dayAxis(new QBarCategoryAxis),
      valueAxis(new QValueAxis), allowanceLine(new QLineSeries), summary(new QLabel),
      allowanceBar(new QProgressBar), table(new QTableWidget(0, ColumnCount))
{
    // The bar series owns the two sets once they are appended, and the chart owns the series and
    // axes added to it, so none of them is deleted here.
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
    dayAxis->setTruncateLabels(false);
    valueAxis->setTitleText(graph_text::Load(strings::IDS_UNIT_MB));
    valueAxis->setLabelFormat(QStringLiteral("%g"));
    // The casts give the braced list one element type. An axis can be attached only when it and
    // the series are already in the chart, so this loop follows the addSeries and addAxis calls.
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(bars), static_cast<QAbstractSeries*>(allowanceLine)}) {
        series->attachAxis(dayAxis);
        series->attachAxis(valueAxis);
    }
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kChartMinimumHeight);
    // The index is the bar's place in its set, which is also the day's place in shownDays, because
    // ShowDays appends one value to each set per entry.
    connect(bars, &QBarSeries::hovered, this, [this](bool entered, int index, QBarSet*) {
        if (entered)
            QToolTip::showText(QCursor::pos(), DayTip(index), view);
        else
            QToolTip::hideText();
    });
    allowanceBar->setRange(0, kPercent);
    allowanceBar->setTextVisible(true);
    allowanceBar->setVisible(false);

    // The captions must stay in the order of EColumn, since ShowMonths fills the cells by those
    // positions.
    table->setHorizontalHeaderLabels(
        {graph_text::Load(strings::IDS_GRAPH_MONTH), graph_text::Load(strings::IDS_GRAPH_RECEIVED),
         graph_text::Load(strings::IDS_GRAPH_SENT), graph_text::Load(strings::IDS_GRAPH_TOTAL),
         graph_text::Load(strings::IDS_GRAPH_ALLOWANCE_USED),
         graph_text::Load(strings::IDS_GRAPH_DAYS_RECORDED)});
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    // Spare height is shared 5 to 2 between the chart and the table; the labels and the allowance
    // bar have no stretch of their own.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view, 5);
    layout->addWidget(summary);
    layout->addWidget(allowanceBar);
    auto* monthsTitle = new QLabel(graph_text::Load(strings::IDS_GRAPH_LAST_12_MONTHS));
    layout->addWidget(monthsTitle);
    layout->addWidget(table, 2);
    ApplyPalette();
}

void CUsagePage::SetMonthlyAllowance(int gigabytes)
{
    // A negative figure counts as 0, so the tests for an allowance need only ask for more than 0.
    allowanceGigabytes = std::max(gigabytes, 0);
}

void CUsagePage::SetBillingDay(int day)
{
    // Day 31 becomes 28, the last day that every month has, so a billing month can start in
    // February too.
    billingDay = std::clamp(day, SBillingMonth::kFirstBillingDay, SBillingMonth::kLastBillingDay);
}

void CUsagePage::Show(const CUsageTotals& totals, SCivilDate today)
{
    ShowDays(totals, today);
    ShowSummary(totals, today);
    ShowMonths(totals, today);
    // Must follow ShowSummary, or the summary and the bar would keep the colours of the previous
    // outlook.
    ApplyPalette();
}

QString CUsagePage::DayTip(int index) const
{
    // Also covers the time before the first Show, when shownDays is empty.
    if (index < 0 || index >= static_cast<int>(shownDays.size()))
        return QString();
    const SDayShown& day = shownDays[static_cast<std::size_t>(index)];
    const QString date = QLocale().toString(QDate(day.date.year, day.date.month, day.date.day),
                                            QStringLiteral("ddd d MMM"));
    // The table's "%s" pattern, filled in order.
    QString text = graph_text::Load(strings::IDS_GRAPH_DAY_TIP);
    // Each pass replaces the first placeholder still left, so the date, received and sent figures
    // go in by position. A pattern with fewer placeholders simply drops the later values.
    for (const QString& value : {date, Amount(day.usage.received), Amount(day.usage.sent)}) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, value);
    }
    return text;
}

void CUsagePage::ShowDays(const CUsageTotals& totals, SCivilDate today)
{
    // The sets are emptied, not replaced, so the series and the pointers given out by the
    // accessors stay valid.
    received->remove(0, received->count());
    sent->remove(0, sent->count());
    allowanceLine->clear();
    shownDays.clear();
    double highest = 0.0; // bytes
    std::vector<double> allowanceShares;
    // Oldest day first: back runs from 30 down to 0, which puts today at index 30, the rightmost
    // bar.
    for (int back = kDays - 1; back >= 0; --back) {
        const SCivilDate date = today.AddDays(-back);
        const CUsageTotals::SUsage usage = totals.Day(date);
        shownDays.push_back({date, usage});
        // The larger of the two counts, not their sum, because the bars stand side by side.
        highest = std::max(
            {highest, static_cast<double>(usage.received), static_cast<double>(usage.sent)});
        // The day's share of its billing month's allowance.
        if (allowanceGigabytes > 0) {
            // Worked out for each day, as the 31 days can cross billing months of different
            // lengths: 280 GB is 10 GB a day over 28 days but about 9.03 GB over 31. The line then
            // has a step where the month changes.
            const double daily = allowanceGigabytes * kBytesPerGigabyte /
                                 SBillingMonth::Containing(date, billingDay).Days();
            allowanceShares.push_back(daily);
            highest = std::max(highest, daily);
        }
    }
    // The unit that fits the values: MB, GB or TB, with round steps.
    bytesPerUnit = highest >= kBytesPerTerabyte   ? kBytesPerTerabyte
                   : highest >= kBytesPerGigabyte ? kBytesPerGigabyte
                                                  : kBytesPerMegabyte;
    QStringList labels;
    const QLocale locale;
    // A second pass is needed because the unit depends on the highest value of all the days, the
    // allowance's daily share included.
    for (std::size_t i = 0; i < shownDays.size(); ++i) {
        const SDayShown& day = shownDays[i];
        received->append(static_cast<double>(day.usage.received) / bytesPerUnit);
        sent->append(static_cast<double>(day.usage.sent) / bytesPerUnit);
        if (!allowanceShares.empty())
            allowanceLine->append(static_cast<double>(i), allowanceShares[i] / bytesPerUnit);
        // The weekday's letter over the day of the month (the labels take HTML); categories
        // must differ, so a day number seen twice (a span over three months) gets an invisible
        // mark.
        const QDate date(day.date.year, day.date.month, day.date.day);
        QString label = locale.toString(date, QStringLiteral("ddd")).left(1) +
                        QStringLiteral("<br>") + QString::number(day.date.day);
        // For example, 31 days ending on 1 March of a common year also hold 1 February, which
        // falls on the same weekday, so both labels would be equal. The loop adds marks until the
        // label is unique.
        while (labels.contains(label))
            label += QChar(0x200B);
        labels.append(label);
    }
    dayAxis->clear();
    dayAxis->append(labels);
    allowanceLine->setVisible(allowanceGigabytes > 0);
    // Comparing the doubles for equality is exact here, since bytesPerUnit was assigned from these
    // same constants.
    const unsigned unitName = bytesPerUnit == kBytesPerTerabyte   ? strings::IDS_GRAPH_UNIT_TB
                              : bytesPerUnit == kBytesPerGigabyte ? strings::IDS_GRAPH_UNIT_GB
                                                                  : strings::IDS_UNIT_MB;
    valueAxis->setTitleText(graph_text::Load(unitName));
    // The scale is chosen in the axis' unit, so its steps are round in MB, GB or TB and not in
    // bytes. With nothing to show it still runs from 0 to 6, which keeps the axis from collapsing.
    const SValueScale scale = SValueScale::For(highest / bytesPerUnit);
    valueAxis->setRange(0.0, scale.top);
    // Both ends carry a tick, hence one more than the steps: a highest value of 39 gives steps of
    // 10 up to 40, so 4 steps and 5 ticks.
    valueAxis->setTickCount(scale.Steps() + 1);
}

void CUsagePage::ShowSummary(const CUsageTotals& totals, SCivilDate today)
{
    // Widened before multiplying, because 2 GB in bytes is already more than a 32-bit int holds.
    const auto allowance = static_cast<std::int64_t>(allowanceGigabytes) *
                           static_cast<std::int64_t>(kBytesPerGigabyte);
    outlook = SUsageOutlook::For(totals, today, billingDay, allowance);
    const QLocale locale;
    // Takes a fraction, so 0.425 reads 42.5%, with the decimal mark of the locale.
    const auto percent = [&locale](double share) {
        return locale.toString(share * kPercent, 'f', 1) + QLatin1Char('%');
    };
    QString text = graph_text::Load(strings::IDS_GRAPH_THIS_MONTH) + QStringLiteral(": ") +
                   Amount(outlook.toDate);
    if (allowanceGigabytes > 0)
        text += QStringLiteral(" (") + percent(outlook.share) + QLatin1Char(' ') +
                graph_text::Load(strings::IDS_GRAPH_OF_ALLOWANCE) + QLatin1Char(' ') +
                locale.toString(allowanceGigabytes) + QLatin1Char(' ') +
                graph_text::Load(strings::IDS_GRAPH_UNIT_GB) + QLatin1Char(')');
    text += QStringLiteral(", ") + Amount(static_cast<std::int64_t>(outlook.projected)) +
            QLatin1Char(' ') + graph_text::Load(strings::IDS_GRAPH_PROJECTED);
    if (allowanceGigabytes > 0)
        text += QStringLiteral(" (") + percent(outlook.projectedShare) + QLatin1Char(')');
    summary->setText(text);
    allowanceBar->setVisible(allowanceGigabytes > 0);
    // Past the allowance the bar stays full while the text shows the true share. QProgressBar
    // ignores a value outside its range, so without the clamp it would keep its previous reading.
    allowanceBar->setValue(
        static_cast<int>(std::clamp<long>(std::lround(outlook.share * kPercent), 0, kPercent)));
}

QString CUsagePage::MonthName(const SBillingMonth& month) const
{
    const QLocale locale;
    const auto dateOf = [](SCivilDate date) { return QDate(date.year, date.month, date.day); };
    // Starting on the 1st, a billing month is a calendar month and its name is enough; otherwise
    // it spans two, and the first and last day are both given.
    if (month.first.day == 1)
        return locale.toString(dateOf(month.first), QStringLiteral("MMMM yyyy"));
    const QString format = QStringLiteral("d MMM yyyy");
    return locale.toString(dateOf(month.first), format) + QStringLiteral(" \u2013 ") +
           locale.toString(dateOf(month.last), format);
}

void CUsagePage::ShowMonths(const CUsageTotals& totals, SCivilDate today)
{
    // Dropping the rows deletes their items too, so a repeated Show does not add to the old
    // months.
    table->setRowCount(0);
    SBillingMonth month = SBillingMonth::Containing(today, billingDay);
    // Newest month first. Stepping back in the loop header means the continue below still moves
    // on, and a skipped month uses up one of the twelve, so the table can have fewer rows.
    for (int back = 0; back < kMonths; ++back, month = month.Previous()) {
        const CUsageTotals::SUsage usage = month.Usage(totals, today);
        if (usage.daysRecorded == 0)
            continue; // a month without samples says nothing
        const QString cells[ColumnCount] = {MonthName(month),
                                            Amount(usage.received),
                                            Amount(usage.sent),
                                            Amount(usage.Total()),
                                            Share(usage.Total(), allowanceGigabytes),
                                            QString::number(usage.daysRecorded)};
        const int row = table->rowCount();
        table->insertRow(row);
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column != ColumnMonth)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item.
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
    // The local variable hides QWidget::palette() from its own initialiser onwards, so the call
    // needs this->.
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
    // The month's state: amber from 80 % of the allowance, red past it.
    const QColor level = outlook.level == SUsageOutlook::Over      ? palette.Over()
                         : outlook.level == SUsageOutlook::Warning ? palette.Warning()
                                                                   : palette.Text();
    // Changes one role in a copy of the label's palette and sets it back, leaving its other
    // colours alone.
    QPalette summaryPalette = summary->palette();
    summaryPalette.setColor(QPalette::WindowText, level);
    summary->setPalette(summaryPalette);
    QPalette barPalette = allowanceBar->palette();
    // At the normal level the bar takes the downstream colour, where the summary takes the plain
    // text colour.
    barPalette.setColor(QPalette::Highlight,
                        outlook.level == SUsageOutlook::Normal ? palette.Downstream() : level);
    allowanceBar->setPalette(barPalette);
}

void CUsagePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ApplyPalette sets palettes on the summary and the bar, not on this page, so it does not
    // bring this event about again.
    if (event->type() == QEvent::PaletteChange)
        ApplyPalette();
}
