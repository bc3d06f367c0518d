#include "drivers/GetCommandDriver.h"

#include "core/RouterInfo.h"
#include "drivers/LocalCalendar.h"

#include <cstdint>
#include <limits>

namespace {

constexpr std::size_t kTextDateLength = 24;
constexpr const char* kWhiteSpace = " \t\n\v\f\r";

// A fixed slice of a date text, with a zero-based start. The text length must be checked before
// slicing, since substr throws when the start lies beyond the end.
struct SDateField
{
    std::size_t position;
    std::size_t length;
};
// "Www Mmm dd hh:mm:ss yyyy"
constexpr SDateField kMonthField{4, 3};
constexpr SDateField kDayField{8, 2};
constexpr SDateField kHourField{11, 2};
constexpr SDateField kMinuteField{14, 2};
constexpr SDateField kSecondField{17, 2};
constexpr SDateField kYearField{20, 4};

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Compares the character directly, so no locale plays a part and a negative char is simply no
// digit; std::isdigit would need an unsigned value.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string Field(const std::string& text, const SDateField& field)
{
    return text.substr(field.position, field.length);
}

} // namespace

// The values of one poll.
struct CGetCommandDriver::SPollValues
{
    // -1 marks a time not read yet, because 0 is a real duration.
    int uptimeSeconds = -1;
    std::string downRate;
    std::string upRate;
    std::string bytesReceived;
    std::string bytesTransmitted;
    int statsSeconds = -1;
    int connectionSeconds = -1;
    std::string ipAddress;
};

CGetCommandDriver::CGetCommandDriver() : CDialectDriver(kRebootCommand) {}

bool CGetCommandDriver::Login(const std::string& userName, const std::string& password)
{
    CAnswer answer(*this);
    // Both credential prompts end in the same colon and space, so the wait cannot tell them apart.
    // The label search does, and it keeps the password from being sent to a different question.
    if (!Await(answer, kCredentialPrompt) || !Contains(answer, kLoginPrompt))
        return false;
    if (!SendAndAwait(userName, kCredentialPrompt, answer) || !Contains(answer, kPasswordPrompt))
        return false;
    return Command(password, answer);
}

bool CGetCommandDriver::Command(const std::string& command, std::string& answer)
{
    return SendAndAwait(command, kShellPrompt, answer);
}

bool CGetCommandDriver::ReadRouterInfo(CRouterInfo& info)
{
    SPollValues poll;
    CAnswer systemAnswer(*this);
    if (!Command(kSystemCommand, systemAnswer) || !ReadUptime(systemAnswer, poll))
        return false;

    EStep step = ReadLineRates(poll);
    // Rates of zero are a line that is down; later steps may still find the link down.
    info.SetLineUp(step == EStep::Next);
    if (step == EStep::Next)
        step = ReadCounters(systemAnswer, poll);
    if (step == EStep::Next)
        step = ReadConnectionTime(poll);
    if (step == EStep::Next)
        step = ReadAddress(poll) ? EStep::Next : EStep::Failed;

    switch (step) {
    case EStep::Failed:
        return false;
    case EStep::Offline:
        return info.UpdateOffline(std::string(), std::string(), poll.uptimeSeconds);
    case EStep::Next:
        break;
    }
    return info.UpdateOnline(poll.statsSeconds, poll.connectionSeconds, poll.downRate, poll.upRate,
                             poll.bytesReceived, poll.bytesTransmitted, poll.ipAddress,
                             std::string(), std::string(), poll.uptimeSeconds);
}

bool CGetCommandDriver::ReadUptime(const std::string& systemAnswer, SPollValues& poll)
{
    std::string uptime;
    // The label comes with or without padding before its colon; the padded spelling is tried only
    // when the plain one gives nothing.
    if (!ExtractField(systemAnswer, uptime, kUptimeLabel, kLineFeed) &&
        !ExtractField(systemAnswer, uptime, kPaddedUptimeLabel, kLineFeed))
        return false;
    poll.uptimeSeconds = ParseClockDuration(uptime);
    return poll.uptimeSeconds != -1;
}

CGetCommandDriver::EStep CGetCommandDriver::ReadLineRates(SPollValues& poll)
{
    CAnswer answer(*this);
    std::string downFigures;
    std::string upFigures;
    if (!Command(kLineCommand, answer) ||
        !ExtractField(answer, downFigures, kDownstreamRatesLabel, kLineFeed) ||
        !SumTwoNumbers(downFigures, poll.downRate) ||
        !ExtractField(answer, upFigures, kUpstreamRatesLabel, kLineFeed) ||
        !SumTwoNumbers(upFigures, poll.upRate))
        return EStep::Failed;
    // The sums are written by std::to_string without leading zeros, so comparing with "0" finds a
    // zero sum however the figures were printed. One dead direction is enough for offline.
    if (poll.downRate == kZeroRate || poll.upRate == kZeroRate)
        return EStep::Offline;
    return EStep::Next;
}

CGetCommandDriver::EStep CGetCommandDriver::ReadCounters(const std::string& systemAnswer,
                                                         SPollValues& poll)
{
    CAnswer answer(*this);
    std::string lastReset;
    std::string systemTime;
    // The transmitted counter ends at the next blank, as these routers print it.
    if (!Command(kCountersCommand, answer) ||
        !ExtractField(answer, poll.bytesReceived, kReceivedLabel, kLineFeed) ||
        !ExtractField(answer, poll.bytesTransmitted, kTransmittedLabel, kBlank) ||
        !ExtractField(answer, lastReset, kLastResetLabel, kLineFeed) ||
        !ExtractField(systemAnswer, systemTime, kSystemTimeLabel, kLineFeed))
        return EStep::Failed;
    // The age of the counters by the router's own clock: a reset at 09:05:01 and a system time of
    // 09:06:11 on the same day give 70. A result of -1 stands for an unreadable date or a gap
    // beyond the int range, and fails the poll instead of reporting offline.
    poll.statsSeconds = SecondsBetween(lastReset, systemTime);
    if (poll.statsSeconds == -1)
        return EStep::Failed;
    // A reset after the router's own time: the counters cannot be trusted, report offline.
    if (poll.statsSeconds < -1)
        return EStep::Offline;
    return EStep::Next;
}

// Must run after ReadCounters, whose statsSeconds it may borrow. An interface that is up gives its
// own time, an error text takes the borrowed one, and any other answer means offline.
CGetCommandDriver::EStep CGetCommandDriver::ReadConnectionTime(SPollValues& poll)
{
    CAnswer answer(*this);
    if (!Command(kInterfaceCommand, answer))
        return EStep::Failed;
    if (Contains(answer, kInterfaceUpText)) {
        std::string lastChange;
        if (!ExtractField(answer, lastChange, kLastChangeLabel, kLineFeed))
            return EStep::Failed;
        poll.connectionSeconds = ParseNumber(lastChange);
        return poll.connectionSeconds == -1 ? EStep::Failed : EStep::Next;
    }
    // Routers that cannot show the interface: the counters' time stands in.
    if (Contains(answer, kErrorText)) {
        poll.connectionSeconds = poll.statsSeconds;
        return EStep::Next;
    }
    return EStep::Offline;
}

bool CGetCommandDriver::ReadAddress(SPollValues& poll)
{
    CAnswer answer(*this);
    if (!Command(kAddressCommand, answer))
        return false;
    std::string address;
    if (!ExtractField(answer, address, kAddressLabel, kBlank)) {
        poll.ipAddress.clear();
        // A missing label is accepted only together with an error text; the poll then goes on with
        // an empty address.
        return Contains(answer, kErrorText);
    }
    // The label ends at a blank, so an address printed at the end of its line would take the
    // next line with it; the address itself never holds white space.
    const std::size_t blank = address.find_first_of(kWhiteSpace);
    if (blank != std::string::npos)
        address.erase(blank);
    poll.ipAddress = AddressOrEmpty(address);
    return true;
}

bool CGetCommandDriver::SumTwoNumbers(const std::string& text, std::string& sum)
{
    std::size_t i = 0;
    // Two int figures can add up to more than an int holds, such as 2147483647 and 1; the wider
    // total lets the check after the loop notice it.
    std::int64_t total = 0;
    for (int run = 0; run < 2; ++run) {
        // The index carries on from the first run to the second. "1024 / 512 / 7" adds 1024 and
        // 512 to "1536" and never reaches the 7, while "100.5" counts as the two runs 100 and 5.
        while (i < text.size() && !IsDigit(text[i]))
            ++i;
        if (i == text.size())
            return false;
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        // The first figure must leave room for the second.
        if (run == 0 && i == text.size())
            return false;
        const int number = ParseNumber(text.substr(start, i - start));
        if (number == -1)
            return false;
        total += number;
    }
    if (total > std::numeric_limits<int>::max())
        return false;
    sum = std::to_string(total);
    return true;
}

int CGetCommandDriver::MonthNumber(const std::string& text)
{
    for (int month = 1; month <= 12; ++month) {
        if (text == kMonthNames[month - 1])
            return month;
    }
    return -1;
}

bool CGetCommandDriver::ParseTextDateTime(const std::string& text, std::time_t& result)
{
    // The exact length makes the fixed slices valid. "Tue Mar 04 09:05:01 2025" yields Mar, 04,
    // 09, 05, 01 and 2025; the weekday and the separators are not compared.
    if (text.size() != kTextDateLength)
        return false;
    const int month = MonthNumber(Field(text, kMonthField));
    const int day = ParseNumber(Field(text, kDayField));
    const int hour = ParseNumber(Field(text, kHourField));
    const int minute = ParseNumber(Field(text, kMinuteField));
    const int second = ParseNumber(Field(text, kSecondField));
    const int year = ParseNumber(Field(text, kYearField));
    // Only unreadable fields are refused here. A day of 32 passes and is normalised by the
    // calendar conversion.
    if (month == -1 || day == -1 || hour == -1 || minute == -1 || second == -1 || year == -1)
        return false;
    return CLocalCalendar::ToCalendarTime(year, month, day, hour, minute, second, result);
}

int CGetCommandDriver::SecondsBetween(const std::string& earlierText, const std::string& laterText)
{
    std::time_t earlier = 0;
    std::time_t later = 0;
    if (!ParseTextDateTime(earlierText, earlier) || !ParseTextDateTime(laterText, later))
        return -1;
    return CLocalCalendar::SecondsBetween(earlier, later);
}
