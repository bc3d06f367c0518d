/*
 * Turns seconds, time stamps and console text into the strings the simulated routers print. The
 * duration functions split a count of seconds with the constants below and hand the parts to
 * Format or Unit, while the date functions first go through LocalTime. ToCrLf and NormaliseCommand
 * rewrite text byte by byte. No function keeps state between calls, and each returns a new string.
 */
#include "tools/routersim/SimText.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Only a count of exactly 1 takes the singular, so zero reads "0 minutes".
std::string Unit(int64_t count, const char* name)
{
    return std::to_string(count) + " " + name + (count == 1 ? "" : "s");
}

tm LocalTime(time_t when)
{
    tm local{};
    // localtime_r fills a struct of our own; plain localtime would share one static buffer between
    // threads.
    localtime_r(&when, &local);
    return local;
}

} // namespace

std::string CSimText::ClockDuration(int64_t seconds)
{
    // A negative count prints as zero, "0:00:00", so no part below can carry a minus sign.
    if (seconds < 0)
        seconds = 0;
    const int64_t days = seconds / kDay;
    const int64_t rest = seconds % kDay;
    const int64_t h = rest / kHour;
    // The operators run left to right: 93784 s is 1 day with a rest of 7384, then 7384 % 3600 / 60
    // = 184 / 60 = 3, giving "1:02:03:04".
    const int64_t m = rest % kHour / kMinute;
    const int64_t s = rest % kMinute;
    if (days > 0)
        return Format("%lld:%02lld:%02lld:%02lld", static_cast<long long>(days),
                      static_cast<long long>(h), static_cast<long long>(m),
                      static_cast<long long>(s));
    return Format("%lld:%02lld:%02lld", static_cast<long long>(h), static_cast<long long>(m),
                  static_cast<long long>(s));
}

std::string CSimText::HoursClock(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Two digits are a minimum, not a limit: 360000 s prints as "100:00:00".
    return Format("%02lld:%02lld:%02lld", static_cast<long long>(seconds / kHour),
                  static_cast<long long>(seconds % kHour / kMinute),
                  static_cast<long long>(seconds % kMinute));
}

std::string CSimText::WordDuration(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    const int64_t days = seconds / kDay;
    const int64_t hours = seconds % kDay / kHour;
    const int64_t minutes = seconds % kHour / kMinute;
    const int64_t secs = seconds % kMinute;
    // From a day on the seconds are dropped: 93784 s gives "1 day, 2 hours, 3 minutes". Units
    // below the largest are printed even when zero, so 3600 s gives "1 hour, 0 minutes, 0
    // seconds".
    if (days > 0)
        return Unit(days, "day") + ", " + Unit(hours, "hour") + ", " + Unit(minutes, "minute");
    if (hours > 0)
        return Unit(hours, "hour") + ", " + Unit(minutes, "minute") + ", " + Unit(secs, "second");
    if (minutes > 0)
        return Unit(minutes, "minute") + ", " + Unit(secs, "second");
    return Unit(secs, "second");
}

std::string CSimText::TextDate(time_t when)
{
    const tm local = LocalTime(when);
    // The names come from the tables above because strftime would follow the locale. tm_wday
    // counts from Sunday = 0, which fixes the order of kWeekdays.
    return Format("%s %s %02d %02d:%02d:%02d %04d", kWeekdays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
}

std::string CSimText::NumericDate(time_t when)
{
    const tm local = LocalTime(when);
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
    return Format("%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
}

std::string CSimText::TimeOfDay(time_t when)
{
    const tm local = LocalTime(when);
    return Format("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

std::string CSimText::ToCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // The look back is at the input, not at the output, so "\r\n" passes unchanged and "\n\n"
        // becomes "\r\n\r\n". A "\n" that opens the text gets its "\r" too.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::string CSimText::NormaliseCommand(const std::string& line)
{
    std::string out;
    bool blank = false;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        // A blank is written only once a further character follows, which drops trailing blanks;
        // the test for an empty result drops leading ones. "\t a  b " becomes "a b".
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string CSimText::Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    // The measuring pass uses up the argument list it is given, so it works on a copy and leaves
    // the original for the printing pass.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // Zero means an empty result and a negative length a formatting error; both return an empty
    // string.
    if (length > 0) {
        // The extra byte holds the terminating NUL, which the assign below leaves out.
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
        out.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(arguments);
    return out;
}
