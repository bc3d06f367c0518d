#pragma once

#include "samples/CivilDate.h"
#include "samples/UsageTotals.h"

#include <QWidget>

class QBarCategoryAxis;
class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QTableWidget;
class QValueAxis;

// The usage page: bytes received and sent per day for the last 31 days as bars, per calendar
// month for the last 12 months as a table, and with a monthly allowance the month's share of it
// and the allowance's daily share as a line on the bars.
class CUsagePage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDays = 31;
    static constexpr int kMonths = 12;

    explicit CUsagePage(QWidget* parent = nullptr);

    // 0 = no allowance.
    void SetMonthlyAllowance(int gigabytes);
    // Shows the totals for the days up to `today`.
    void Show(const CUsageTotals& totals, SCivilDate today);

    // What is shown, for tests: megabytes per bar, the table's cells, the summary line.
    QBarSet* ReceivedBars() const { return received; }
    QBarSet* SentBars() const { return sent; }
    QLineSeries* AllowanceLine() const { return allowanceLine; }
    QBarCategoryAxis* DayAxis() const { return dayAxis; }
    QTableWidget* MonthTable() const { return table; }
    QString Summary() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyPalette();
    void ShowDays(const CUsageTotals& totals, SCivilDate today);
    void ShowMonths(const CUsageTotals& totals, SCivilDate today);

    int allowanceGigabytes = 0;
    QChart* chart;
    QChartView* view;
    QBarSet* received;
    QBarSet* sent;
    QBarCategoryAxis* dayAxis;
    QValueAxis* valueAxis;
    QLineSeries* allowanceLine;
    QLabel* summary;
    QTableWidget* table;
};
