/*
 * Turns a sample into one line of comma-separated text and back. Format writes the fields in a
 * fixed order, leaving unknown values empty; Parse splits a line with SplitFields, then gives each
 * field to the parser for its kind and accepts the line only if all of them succeed. The time
 * column goes through FormatTime and ParseTime, which lean on SCivilDate for the calendar. Numbers
 * pass through std::to_chars and std::from_chars, which ignore the locale.
 */
#include "samples/SampleLine.h"

#include "samples/CivilDate.h"

#include <array>
#include <charconv>
#include <vector>

namespace {

// Format, the field indices in Parse and the names in CSampleLine::kHeader must agree with this
// count and with one another's order.
constexpr std::size_t kColumns = 13;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;
// Speeds are kept to a tenth of a byte per second; finer figures mean nothing for a poll.
constexpr int kSpeedDecimals = 1;
constexpr int kMaxPercent = 254; // 255 is the readings' own unknown value
constexpr char kSeparator = ',';
constexpr char kQuote = '"';
// Room for a line of large counters, so that it is not grown figure by figure.
constexpr std::size_t kTypicalLineLength = 160;

// As printf's "%0*d": at least `width` characters, zeros after the sign.
void AppendPadded(std::string& text, std::int64_t value, int width)
{
    // A 64-bit integer takes at most 20 characters with its sign, so the conversion fits.
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    std::string_view figures(digits.data(), static_cast<std::size_t>(result.ptr - digits.data()));
    if (value < 0) {
        text += '-';
        figures.remove_prefix(1);
        // The sign takes one place of the width: -5 at width 4 becomes -005.
        --width;
    }
    if (static_cast<int>(figures.size()) < width)
        text.append(static_cast<std::size_t>(width) - figures.size(), '0');
    text += figures;
}

// A count or a figure; nothing for the readings' unknown (negative) values.
void AppendInteger(std::string& line, std::int64_t value)
{
    if (value >= 0)
        AppendPadded(line, value, 0);
}

void AppendSpeed(std::string& line, double value)
{
    if (value < 0.0)
        return;
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed, kSpeedDecimals);
    // A figure too long for the buffer leaves the field empty, which reads back as unknown.
    if (result.ec == std::errc())
        line.append(text.data(), result.ptr);
}

void AppendFlag(std::string& line, bool value)
{
    line += value ? '1' : '0';
}

// Splits an RFC 4180 record into its fields; false when a quoted field is not closed properly.
bool SplitFields(std::string_view line, std::vector<std::string>& fields)
{
    fields.clear();
    std::size_t pos = 0;
    for (;;) {
        std::string field;
        if (pos < line.size() && line[pos] == kQuote) {
            ++pos;
            for (;;) {
                if (pos >= line.size())
                    return false;
                if (line[pos] == kQuote) {
                    // Two quotes in a row inside a quoted field stand for one and do not end it.
                    if (pos + 1 < line.size() && line[pos + 1] == kQuote) {
                        field += kQuote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                field += line[pos++];
            }
            // Only a separator or the end may follow the closing quote, so "ab"c is refused.
            if (pos < line.size() && line[pos] != kSeparator)
                return false;
        } else {
            const std::size_t end = std::min(line.find(kSeparator, pos), line.size());
            field.assign(line.substr(pos, end - pos));
            if (field.find(kQuote) != std::string::npos)
                return false;
            pos = end;
        }
        fields.push_back(std::move(field));
        // Gives up on overlong lines at the 14th field instead of collecting the rest.
        if (fields.size() > kColumns)
            return false;
        if (pos >= line.size())
            return true;
        // After a trailing comma the position now equals the length, and the next round adds one
        // empty field, so "1," gives two. Format ends a line that way when the uptime is unknown.
        ++pos; // the separator
    }
}

// A whole field of digits as a number; empty is unknown (-1).
bool ParseInteger(const std::string& field, std::int64_t& value)
{
    if (field.empty()) {
        value = -1;
        return true;
    }
    // std::from_chars takes a minus sign, which would let a written -1 pass for unknown.
    if (field[0] < '0' || field[0] > '9')
        return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    // Refuses trailing characters as well as numbers too large for 64 bits.
    return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

bool ParsePercent(const std::string& field, int& value)
{
    std::int64_t number = 0;
    // An empty field passes as -1, since only the upper end is checked.
    if (!ParseInteger(field, number) || number > kMaxPercent)
        return false;
    value = static_cast<int>(number);
    return true;
}

bool ParseSpeed(const std::string& field, double& value)
{
    if (field.empty()) {
        value = -1.0;
        return true;
    }
    if (field[0] < '0' || field[0] > '9')
        return false;
    // The fixed format reads no exponent, so 1e5 stops at the e and fails the check on the end.
    const auto result =
        std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

bool ParseFlag(const std::string& field, bool& value)
{
    // Unlike the number fields, an empty flag is refused, as a bool has no unknown state.
    if (field != "0" && field != "1")
        return false;
    value = field == "1";
    return true;
}

// Exactly `count` digits at `pos`.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& value)
{
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

void AppendTwoDigits(std::string& text, int value)
{
    AppendPadded(text, value, 2);
}

} // namespace

std::string CSampleLine::FormatTime(std::int64_t time, std::int32_t utcOffset)
{
    const std::int64_t local = time + utcOffset;
    const SCivilDate date = SCivilDate::AtOffset(time, utcOffset);
    // AtOffset rounds down, which keeps this within 0..86399 even before 1970: a local time of -1
    // lies on day -1 and gives 86399, or 23:59:59.
    const int secondOfDay = static_cast<int>(local - date.ToDays() * kSecondsPerDay);
    std::string result;
    AppendPadded(result, date.year, 4);
    result += '-';
    AppendTwoDigits(result, date.month);
    result += '-';
    AppendTwoDigits(result, date.day);
    result += 'T';
    AppendTwoDigits(result, secondOfDay / kSecondsPerHour);
    result += ':';
    AppendTwoDigits(result, secondOfDay % kSecondsPerHour / kSecondsPerMinute);
    result += ':';
    AppendTwoDigits(result, secondOfDay % kSecondsPerMinute);
    // The offset is split as a positive number and its sign written apart: -5400 gives 90 minutes,
    // hence -01:30.
    const int offsetMinutes = (utcOffset < 0 ? -utcOffset : utcOffset) / kSecondsPerMinute;
    result += utcOffset < 0 ? '-' : '+';
    AppendTwoDigits(result, offsetMinutes / 60);
    result += ':';
    AppendTwoDigits(result, offsetMinutes % 60);
    return result;
}

bool CSampleLine::ParseTime(std::string_view text, std::int64_t& time, std::int32_t& utcOffset)
{
    // 2026-12-24T04:56:16+01:00
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd+dd:dd";
    // Comes first because it keeps the fixed positions read below inside the text.
    if (text.size() != kShape.size())
        return false;
    SCivilDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int offsetHours = 0;
    int offsetMinutes = 0;
    if (!ReadDigits(text, 0, 4, date.year) || text[4] != '-' ||
        !ReadDigits(text, 5, 2, date.month) || text[7] != '-' ||
        !ReadDigits(text, 8, 2, date.day) || text[10] != 'T' || !ReadDigits(text, 11, 2, hour) ||
        text[13] != ':' || !ReadDigits(text, 14, 2, minute) || text[16] != ':' ||
        !ReadDigits(text, 17, 2, second) || (text[19] != '+' && text[19] != '-') ||
        !ReadDigits(text, 20, 2, offsetHours) || text[22] != ':' ||
        !ReadDigits(text, 23, 2, offsetMinutes))
        return false;
    // Second 60 is let through for leap seconds; the sum below makes it the first second of the
    // next minute.
    if (!date.IsValid() || hour > 23 || minute > 59 || second > 60 || offsetHours > 23 ||
        offsetMinutes > 59)
        return false;
    const int offset = offsetHours * kSecondsPerHour + offsetMinutes * kSecondsPerMinute;
    utcOffset = text[19] == '-' ? -offset : offset;
    // The text holds local time, so the offset is taken off to reach UTC: 04:56:16+01:00 is second
    // 17776 of the day, less 3600 is 14176, or 03:56:16. Both results are set only after the
    // checks have passed.
    time = date.ToDays() * kSecondsPerDay + hour * kSecondsPerHour + minute * kSecondsPerMinute +
           second - utcOffset;
    return true;
}

std::string CSampleLine::Quote(std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(field);
    std::string quoted(1, kQuote);
    for (char c : field) {
        if (c == kQuote)
            quoted += kQuote;
        quoted += c;
    }
    quoted += kQuote;
    return quoted;
}

// A separator is written even beside an empty field, because Parse knows a column only by its
// position.
std::string CSampleLine::Format(const SSample& sample)
{
    std::string line;
    line.reserve(kTypicalLineLength);
    line += Quote(FormatTime(sample.time, sample.utcOffset));
    const auto next = [&line] { line += kSeparator; };
    next();
    AppendFlag(line, sample.lineUp);
    next();
    AppendFlag(line, sample.pppUp);
    next();
    AppendInteger(line, sample.downRate);
    next();
    AppendInteger(line, sample.upRate);
    next();
    AppendInteger(line, sample.bytesReceived);
    next();
    AppendInteger(line, sample.bytesSent);
    next();
    AppendSpeed(line, sample.downSpeed);
    next();
    AppendSpeed(line, sample.upSpeed);
    next();
    AppendInteger(line, sample.networkLoad);
    next();
    AppendInteger(line, sample.processorLoad);
    next();
    AppendInteger(line, sample.connectionSeconds);
    next();
    AppendInteger(line, sample.uptimeSeconds);
    return line;
}

bool CSampleLine::Parse(std::string_view line, SSample& sample)
{
    // Kept between calls so that its storage is reused, and one per thread so that parallel calls
    // do not share it.
    thread_local std::vector<std::string> fields;
    if (!SplitFields(line, fields) || fields.size() != kColumns)
        return false;
    // Filled apart from the caller's sample, which stays untouched when a later field fails. The
    // header has the right number of fields and is turned away by ParseTime.
    SSample parsed;
    if (!ParseTime(fields[0], parsed.time, parsed.utcOffset) ||
        !ParseFlag(fields[1], parsed.lineUp) || !ParseFlag(fields[2], parsed.pppUp) ||
        !ParseInteger(fields[3], parsed.downRate) || !ParseInteger(fields[4], parsed.upRate) ||
        !ParseInteger(fields[5], parsed.bytesReceived) ||
        !ParseInteger(fields[6], parsed.bytesSent) || !ParseSpeed(fields[7], parsed.downSpeed) ||
        !ParseSpeed(fields[8], parsed.upSpeed) || !ParsePercent(fields[9], parsed.networkLoad) ||
        !ParsePercent(fields[10], parsed.processorLoad) ||
        !ParseInteger(fields[11], parsed.connectionSeconds) ||
        !ParseInteger(fields[12], parsed.uptimeSeconds))
        return false;
    sample = parsed;
    return true;
}
