#pragma once

#include "samples/CivilDate.h"
#include "samples/UsageTotals.h"
#include "ui/graph/BillingMonth.h"

#include <QWidget>
#include <vector>

class QBarCategoryAxis;
class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QProgressBar;
class QTableWidget;
class QValueAxis;

// The usage page: bytes received and sent per day for the last 31 days as bars (with the
// weekday under each and the day's figures in a tooltip), per billing month for the last 12
// months as a table (months without samples left out), and with a monthly allowance the month
// to date, its projection to the month's end and its share of the allowance, in amber from 80 %
// and in red past it, with the allowance's daily share as a line on the bars.
class CUsagePage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDays = 31;
    static constexpr int kMonths = 12;
    // Units of the bars' axis: bytes per MB, GB, TB.
    static constexpr double kBytesPerMegabyte = 1048576.0;
    static constexpr double kBytesPerGigabyte = 1073741824.0;
    static constexpr double kBytesPerTerabyte = 1099511627776.0;

    explicit CUsagePage(QWidget* parent = nullptr);

    // 0 = no allowance.
    void SetMonthlyAllowance(int gigabytes);
    // The day of the month a billing month starts on (1-28).
    void SetBillingDay(int day);
    int BillingDay() const { return billingDay; }
    // Shows the totals for the days up to `today`.
    void Show(const CUsageTotals& totals, SCivilDate today);

    // What is shown, for tests: the bars in the axis' unit, the unit, the table's cells, the
    // summary line, the allowance's bar, a day's tooltip.
    QBarSet* ReceivedBars() const { return received; }
    QBarSet* SentBars() const { return sent; }
    QLineSeries* AllowanceLine() const { return allowanceLine; }
    QBarCategoryAxis* DayAxis() const { return dayAxis; }
    QValueAxis* ValueAxis() const { return valueAxis; }
    double BytesPerUnit() const { return bytesPerUnit; }
    QTableWidget* MonthTable() const { return table; }
    QString Summary() const;
    QLabel* SummaryLabel() const { return summary; }
    QProgressBar* AllowanceBar() const { return allowanceBar; }
    SUsageOutlook Outlook() const { return outlook; }
    QString DayTip(int index) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct SDayShown
    {
        SCivilDate date;
        CUsageTotals::SUsage usage;
    };
    void ApplyPalette();
    void ShowDays(const CUsageTotals& totals, SCivilDate today);
    void ShowSummary(const CUsageTotals& totals, SCivilDate today);
    void ShowMonths(const CUsageTotals& totals, SCivilDate today);
    QString MonthName(const SBillingMonth& month) const;

    int allowanceGigabytes = 0;
    int billingDay = 1;
    double bytesPerUnit = kBytesPerMegabyte;
    SUsageOutlook outlook;
    std::vector<SDayShown> shownDays;
    QChart* chart;
    QChartView* view;
    QBarSet* received;
    QBarSet* sent;
    QBarCategoryAxis* dayAxis;
    QValueAxis* valueAxis;
    QLineSeries* allowanceLine;
    QLabel* summary;
    QProgressBar* allowanceBar;
    QTableWidget* table;
};
