#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <vector>

// The time axis' ticks: round local times every 1, 2, 5, 10, 15 or 30 minutes, 1, 2, 3, 6 or 12
// hours, or days, the finest step that gives at most the labels the width has room for (5 to
// 10). Ticks sit on the local clock's round times, so they stay put as the graph scrolls, and
// the first tick of each day also carries its date.
class CTimeTicks
{
public:
    struct STick
    {
        std::int64_t time; // seconds since the epoch
        QString label;     // the locale's short time
        QString date;      // "Mon 28 Dec" at the first tick of a day, else empty
    };

    static constexpr int kFewestLabels = 5;
    static constexpr int kMostLabels = 10;

    // The step in seconds for `from` to `to` with room for `labels` labels (held to 5..10).
    static std::int64_t StepFor(std::int64_t from, std::int64_t to, int labels);
    // The ticks from `from` to `to` (both included) in the local time zone.
    static std::vector<STick> Ticks(std::int64_t from, std::int64_t to, int labels,
                                    const QLocale& locale = QLocale());

    // `time` in the locale's short time format, to the minute.
    static QString MinuteText(std::int64_t time, const QLocale& locale = QLocale());
    // "Mon 28 Dec" in the locale's names.
    static QString DateText(std::int64_t time, const QLocale& locale = QLocale());

    // The local times that are whole multiples of `step` (on the local clock) from `from` to
    // `to`.
    static std::vector<std::int64_t> Times(std::int64_t from, std::int64_t to, std::int64_t step);
};
