/*
 * Turns the raw figures of a reading into texts, with unit words from the string table and the
 * decimal separator of the current locale. Each public formatter first checks for the value that
 * means unknown and returns the placeholder; otherwise it scales the figure and adds the unit. The
 * two duration formatters share SSpan for splitting the seconds and loading the words, and differ
 * in how many parts they show. A unit word that cannot be loaded also gives the placeholder.
 */
#include "core/ReadingFormat.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>

namespace reading_format {

namespace {

constexpr std::int32_t kSecondsPerMinute = 60;
constexpr std::int32_t kSecondsPerHour = 3600;
constexpr std::int32_t kSecondsPerDay = 86400;
constexpr double kBytesPerKilobyte = 1024.0;
constexpr double kBytesPerKilobitSecond = 128.0; // bytes per second x 8 / 1024
constexpr double kBytesPerMegabyte = 1048576.0;
constexpr std::int32_t kBitsPerKilobit = 1024;
constexpr std::uint8_t kUnknownPercent = 255;

// Room for any double in fixed notation with a few decimals (DBL_MAX has 309 figures).
constexpr std::size_t kFixedRoom = 330;

// A number with `decimals` decimals as printf's "%.*f" writes it (std::to_chars rounds the same
// way, without printf's slow path for large figures), with the locale's decimal separator.
std::string Fixed(double value, int decimals)
{
    std::array<char, kFixedRoom> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::fixed, decimals);
    // The callers ask for at most two decimals, so a sign, 309 figures, the point and two decimals
    // make 313 characters, which fit in kFixedRoom.
    if (error != std::errc())
        return std::string();
    std::string figures(text.data(), end);
    // std::to_chars writes '.' whatever the locale, so 1.5 becomes "1,5" here under a comma
    // locale. With no decimals there is no point to replace.
    if (const std::size_t point = figures.find('.'); point != std::string::npos)
        figures.replace(point, 1, std::localeconv()->decimal_point);
    return figures;
}

std::string Integer(std::int64_t value)
{
    // An int64 needs at most 19 digits and a sign, so 24 characters suffice and the error code
    // needs no check.
    std::array<char, 24> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), end);
}

// As printf's "%02d".
std::string TwoDigits(std::int32_t value)
{
    // 7 gives "07" and 12 gives "12"; a negative single digit already fills two characters with
    // its sign.
    if (value >= 0 && value < 10)
        return std::string(1, '0') + static_cast<char>('0' + value);
    return Integer(value);
}

// A number and the unit word after one space; the placeholder when the word cannot be loaded.
std::string WithUnit(const std::string& number, unsigned unitId)
{
    std::string unit;
    if (!CStringTable::Load(unitId, unit))
        return kPlaceholder;
    return number + " " + unit;
}

struct SSpan
{
    // These stay uninitialised until Load has run, so Load must come before any of the text
    // methods.
    std::int32_t days, hours, minutes, seconds;
    std::string dayWord, hourWord, minuteWord, secondWord;

    // Splits the total: 93784 seconds give 1 day, 2 hours, 3 minutes and 4 seconds. Taking each
    // remainder from the full total works because a day is a whole number of hours and an hour a
    // whole number of minutes.
    bool Load(std::int32_t total)
    {
        days = total / kSecondsPerDay;
        hours = total % kSecondsPerDay / kSecondsPerHour;
        minutes = total % kSecondsPerHour / kSecondsPerMinute;
        seconds = total % kSecondsPerMinute;
        // All four words must load, even for a span that will show only seconds; the first failure
        // ends the chain and the callers return the placeholder.
        return CStringTable::Load(strings::IDS_UNIT_DAYS, dayWord) &&
               CStringTable::Load(strings::IDS_UNIT_HOURS, hourWord) &&
               CStringTable::Load(strings::IDS_UNIT_MINUTES, minuteWord) &&
               CStringTable::Load(strings::IDS_UNIT_SECONDS, secondWord);
    }
    std::string Days() const { return Integer(days) + " " + dayWord; }
    std::string Hours() const { return TwoDigits(hours) + " " + hourWord; }
    std::string Minutes() const { return TwoDigits(minutes) + " " + minuteWord; }
    std::string Seconds() const { return TwoDigits(seconds) + " " + secondWord; }
};

} // namespace

// Leading zero parts are dropped, and `withSeconds` counts only from one day upward: 93784 shows
// days, hours and minutes, plus seconds if asked, while 7384 shows its seconds either way.
std::string FormatDuration(std::int32_t seconds, bool withSeconds)
{
    SSpan span;
    if (seconds == -1 || !span.Load(seconds))
        return kPlaceholder;
    if (span.days > 0) {
        std::string text = span.Days() + ", " + span.Hours() + ", " + span.Minutes();
        return withSeconds ? text + ", " + span.Seconds() : text;
    }
    if (span.hours > 0)
        return span.Hours() + ", " + span.Minutes() + ", " + span.Seconds();
    if (span.minutes > 0)
        return span.Minutes() + ", " + span.Seconds();
    return span.Seconds();
}

// Shows at most the two largest units and cuts the rest without rounding: 93784 seconds become 1
// day and 02 hours.
std::string FormatUptimeSpan(std::int32_t seconds)
{
    SSpan span;
    if (seconds == -1 || !span.Load(seconds))
        return kPlaceholder;
    if (span.days > 0)
        return span.Days() + ", " + span.Hours();
    if (span.hours > 0)
        return span.Hours() + ", " + span.Minutes();
    if (span.minutes > 0)
        return span.Minutes() + ", " + span.Seconds();
    return span.Seconds();
}

std::string FormatSpeed(double bytesPerSecond, int unit)
{
    // The exact comparison works because -1.0 has an exact double representation.
    if (bytesPerSecond == -1.0)
        return kPlaceholder;
    if (unit == kUnitKilobits) {
        // Truncated toward zero; printed from the double so that no figure can overflow an int.
        return WithUnit(Fixed(std::trunc(bytesPerSecond / kBytesPerKilobitSecond), 0),
                        strings::IDS_UNIT_KBPS);
    }
    // 200000 bytes per second show as 195.3 here, and as 1562 (from 1562.5) in kilobits.
    return WithUnit(Fixed(bytesPerSecond / kBytesPerKilobyte, 1), strings::IDS_UNIT_KBYTES_PER_SEC);
}

std::string FormatRate(std::int32_t bitsPerSecond)
{
    if (bitsPerSecond == -1)
        return kPlaceholder;
    // Integer division drops the fraction: 2047 bits per second show as 1.
    return WithUnit(Integer(bitsPerSecond / kBitsPerKilobit), strings::IDS_UNIT_KBPS);
}

std::string FormatMegabytes(std::int64_t bytes)
{
    if (bytes == -1)
        return kPlaceholder;
    // Divided as a double to keep the fraction: 1572864 bytes give 1.50, with the locale's
    // separator.
    return WithUnit(Fixed(static_cast<double>(bytes) / kBytesPerMegabyte, 2), strings::IDS_UNIT_MB);
}

std::string FormatPercent(std::uint8_t percent)
{
    // Only 255 means unknown; 0 is a real reading and shows as "0%".
    if (percent == kUnknownPercent)
        return kPlaceholder;
    return Integer(percent) + "%";
}

} // namespace reading_format
