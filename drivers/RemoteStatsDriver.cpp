#include "drivers/RemoteStatsDriver.h"

#include "core/RouterInfo.h"
#include "drivers/LocalCalendar.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// What "remote stats" tells of a connection that is up.
struct CRemoteStatsDriver::SConnection
{
    // -1 means not read; ParseConnection succeeds only when both times have been replaced by real
    // durations.
    int portSeconds = -1;
    int totalSeconds = -1;
    std::string bytesIn;
    std::string bytesOut;
};

CRemoteStatsDriver::CRemoteStatsDriver() : CDialectDriver(kRebootCommand) {}

bool CRemoteStatsDriver::Login(const std::string& userName, const std::string& password)
{
    CAnswer answer(*this);
    if (!Await(answer, kCredentialPrompt))
        return false;
    if (Contains(answer, kLoginPrompt)) {
        // This form asks for the password alone.
        commandPrompt = kLoginFormPrompt;
        return Command(password, answer);
    }
    if (!Contains(answer, kUserNamePrompt))
        return false;
    // The prompt is chosen before the password goes out, because Command refuses to send while it
    // is empty. The user name still waits for the credential prompt, as the login is not finished.
    commandPrompt = kUserNameFormPrompt;
    if (!SendAndAwait(userName, kCredentialPrompt, answer) || !Contains(answer, kPasswordPrompt))
        return false;
    return Command(password, answer);
}

bool CRemoteStatsDriver::Command(const std::string& command, std::string& answer)
{
    // Before the login has chosen the prompt there is nothing to wait for (an empty expected
    // text would read for the whole wait and then succeed).
    if (commandPrompt.empty())
        return false;
    return SendAndAwait(command, commandPrompt, answer);
}

bool CRemoteStatsDriver::ReadRouterInfo(CRouterInfo& info)
{
    std::string interfaces;
    if (!Command(kInterfacesCommand, interfaces))
        return false;
    // A rate that is not there is a line that is down, not a failure.
    std::string firstRate;
    std::string secondRate;
    if (!ExtractField(interfaces, firstRate, kFirstRateLabel, kRateUnit))
        firstRate = kZeroRate;
    if (!ExtractField(interfaces, secondRate, kSecondRateLabel, kRateUnit))
        secondRate = kZeroRate;

    bool connected = false;
    SConnection connection;
    std::string address;
    if (firstRate != kZeroRate && secondRate != kZeroRate) {
        std::string stats;
        if (!Command(kRemoteStatsCommand, stats))
            return false;
        connected = Contains(stats, kConnectedText);
        if (connected && (!ParseConnection(stats, connection) || !ReadAddress(address)))
            return false;
    }

    int uptimeSeconds = -1;
    if (!ReadUptime(uptimeSeconds))
        return false;
    info.SetLineUp(firstRate != kZeroRate && secondRate != kZeroRate);
    if (!connected)
        return info.UpdateOffline(std::string(), std::string(), uptimeSeconds);
    return info.UpdateOnline(connection.totalSeconds, connection.portSeconds, firstRate, secondRate,
                             connection.bytesIn, connection.bytesOut, address, std::string(),
                             std::string(), uptimeSeconds);
}

bool CRemoteStatsDriver::ParseConnection(const std::string& statsAnswer, SConnection& connection)
{
    std::string portTime;
    std::string totalTime;
    // This label already ends in a blank, so the value runs to the next blank, not to the end of
    // the line.
    if (!ExtractField(statsAnswer, portTime, kPortTimeLabel, kBlank))
        return false;
    connection.portSeconds = ParseClockDuration(portTime);
    if (connection.portSeconds == -1 ||
        !ExtractField(statsAnswer, totalTime, kTotalTimeLabel, kLineFeed))
        return false;
    connection.totalSeconds = ParseClockDuration(totalTime);
    return connection.totalSeconds != -1 &&
           ExtractField(statsAnswer, connection.bytesIn, kBytesInLabel, kLineFeed) &&
           ExtractField(statsAnswer, connection.bytesOut, kBytesOutLabel, kLineFeed);
}

bool CRemoteStatsDriver::ReadAddress(std::string& address)
{
    CAnswer answer(*this);
    if (!Command(kAddressesCommand, answer))
        return false;
    std::string line;
    if (!ExtractField(answer, line, kAddressLineLabel, kLineFeed)) {
        address.clear(); // no PPP interface listed: no address, no failure
        return true;
    }
    // The address stands between the first blank of the line and the bracket.
    std::string text;
    // Unlike a missing line, a listed line without the blank or the bracket fails the poll.
    if (!ExtractField(line, text, kBlank, kAddressEnd))
        return false;
    address = AddressOrEmpty(text);
    return true;
}

bool CRemoteStatsDriver::ReadUptime(int& uptimeSeconds)
{
    CAnswer answer(*this);
    std::string bootTime;
    std::string currentTime;
    if (!Command(kTimeCommand, answer) ||
        !ExtractField(answer, bootTime, kBootTimeLabel, kLineFeed) ||
        !ExtractField(answer, currentTime, kCurrentTimeLabel, kLineFeed))
        return false;
    // With a boot time of 03/04/2025 09:05:01 and a current time of 03/04/2025 10:05:01 the uptime
    // is 3600. An unreadable clock text gives -1 and is refused by the same test as a negative
    // difference.
    uptimeSeconds = SecondsBetween(bootTime, currentTime);
    // A clock set back gives a negative uptime, which is as unusable as a missing one.
    return uptimeSeconds >= 0;
}

int CRemoteStatsDriver::NextNumber(const std::string& text, std::size_t& position)
{
    // The position is left just behind the run, so repeated calls walk through the text. At the
    // end of the text it stays there and further calls keep giving -1.
    while (position < text.size() && !IsDigit(text[position]))
        ++position;
    if (position >= text.size())
        return -1;
    const std::size_t start = position;
    while (position < text.size() && IsDigit(text[position]))
        ++position;
    return ParseNumber(text.substr(start, position - start));
}

bool CRemoteStatsDriver::ParseNumericDateTime(const std::string& text, std::time_t& result)
{
    // Month, day, year, hour, minute, second.
    int fields[6];
    std::size_t position = 0;
    // "03/04/2025 09:05:01" fills the fields with 3, 4, 2025, 9, 5 and 1. Fewer than six runs
    // fail, and digits after the sixth are ignored.
    for (int& field : fields) {
        field = NextNumber(text, position);
        if (field == -1)
            return false;
    }
    // The text has month and day before the year, while the conversion takes the year first, hence
    // the order 2, 0, 1.
    return CLocalCalendar::ToCalendarTime(fields[2], fields[0], fields[1], fields[3], fields[4],
                                          fields[5], result);
}

int CRemoteStatsDriver::SecondsBetween(const std::string& earlierText, const std::string& laterText)
{
    std::time_t earlier = 0;
    std::time_t later = 0;
    // Both texts are converted as local times before subtracting, so a span across midnight or a
    // month's end comes out right.
    if (!ParseNumericDateTime(earlierText, earlier) || !ParseNumericDateTime(laterText, later))
        return -1;
    return CLocalCalendar::SecondsBetween(earlier, later);
}
