#include "ui/graph/TimeTicks.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <ctime>

namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
// Beyond a day a week shows days, a month weeks.
constexpr std::array<std::int64_t, 16> kSteps = {
    kMinute,  2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,    2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   kDay,
    2 * kDay, 7 * kDay,    14 * kDay,   28 * kDay};

std::int64_t OffsetAt(std::int64_t time)
{
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

std::int64_t FloorTo(std::int64_t value, std::int64_t step)
{
    return value >= 0 ? value / step * step : -((-value + step - 1) / step) * step;
}

// The local midnight that begins the day `time` is on, `days` days on.
std::int64_t LocalMidnight(std::int64_t time, int days)
{
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_mday += days;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&local));
}

// Steps within an hour: every moment whose local clock is a multiple of the step. Offsets
// change by whole hours, so the ticks stay round across a daylight-saving change, and the hour
// that comes twice has its ticks twice.
void WithinHours(std::int64_t from, std::int64_t to, std::int64_t step,
                 std::vector<std::int64_t>& out)
{
    const std::int64_t offset = OffsetAt(from);
    for (std::int64_t t = FloorTo(from + offset, step) - offset; t <= to; t += step) {
        const std::int64_t local = t + OffsetAt(t);
        if (t >= from && FloorTo(local, step) == local)
            out.push_back(t);
    }
}

// Longer steps: the local hours of each day that are multiples of the step from midnight, or
// whole days counted from the epoch's local days, so they do not move with the span.
void ByLocalDays(std::int64_t from, std::int64_t to, std::int64_t step,
                 std::vector<std::int64_t>& out)
{
    for (int day = -1;; ++day) {
        const std::int64_t midnight = LocalMidnight(from, day);
        if (midnight > to)
            break;
        if (step >= kDay) {
            const auto t = static_cast<std::time_t>(midnight);
            std::tm local{};
            localtime_r(&t, &local);
            const std::int64_t dayNumber = FloorTo(midnight + local.tm_gmtoff, kDay) / kDay;
            // Weeks begin on Mondays (1970-01-05 was one).
            const std::int64_t anchor = step % (7 * kDay) == 0 ? 4 : 0;
            if (((dayNumber - anchor) % (step / kDay) + step / kDay) % (step / kDay) == 0 &&
                midnight >= from)
                out.push_back(midnight);
            continue;
        }
        for (std::int64_t hour = 0; hour < 24; hour += step / kHour) {
            const auto start = static_cast<std::time_t>(midnight);
            std::tm local{};
            localtime_r(&start, &local);
            local.tm_hour = static_cast<int>(hour);
            local.tm_isdst = -1;
            const auto t = static_cast<std::int64_t>(mktime(&local));
            std::tm check{};
            const auto back = static_cast<std::time_t>(t);
            localtime_r(&back, &check);
            // An hour that the clock skips has no tick.
            if (check.tm_hour == hour && t >= from && t <= to && (out.empty() || t > out.back()))
                out.push_back(t);
        }
    }
}

} // namespace

std::int64_t CTimeTicks::StepFor(std::int64_t from, std::int64_t to, int labels)
{
    // A span of n steps shows n or n + 1 ticks, so n stays below the most.
    const int room = std::clamp(labels, kFewestLabels, kMostLabels - 1);
    const std::int64_t span = std::max<std::int64_t>(to - from, 1);
    for (std::int64_t step : kSteps) {
        if (span / step <= room)
            return step;
    }
    return kSteps.back();
}

std::vector<std::int64_t> CTimeTicks::Times(std::int64_t from, std::int64_t to, std::int64_t step)
{
    std::vector<std::int64_t> times;
    if (to < from || step <= 0)
        return times;
    if (step <= kHour)
        WithinHours(from, to, step, times);
    else
        ByLocalDays(from, to, step, times);
    return times;
}

std::vector<CTimeTicks::STick> CTimeTicks::Ticks(std::int64_t from, std::int64_t to, int labels,
                                                 const QLocale& locale)
{
    std::vector<STick> ticks;
    const std::int64_t step = StepFor(from, to, labels);
    QDate previousDay;
    for (std::int64_t time : Times(from, to, step)) {
        const QDate date = QDateTime::fromSecsSinceEpoch(time).date();
        STick tick{time, MinuteText(time, locale), QString()};
        if (date != previousDay)
            tick.date = DateText(time, locale);
        previousDay = date;
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

QString CTimeTicks::MinuteText(std::int64_t time, const QLocale& locale)
{
    // The locale's short time without its seconds, where it has them.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    return locale.toString(QDateTime::fromSecsSinceEpoch(time).time(), format);
}

QString CTimeTicks::DateText(std::int64_t time, const QLocale& locale)
{
    return locale.toString(QDateTime::fromSecsSinceEpoch(time).date(), QStringLiteral("ddd d MMM"));
}
