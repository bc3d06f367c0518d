// The text forms of CRouterInfo's fields, one per displayed field.
#include "core/ReadingFormat.h"
#include "core/RouterInfo.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

using namespace reading_format;

std::string CRouterInfo::FormatUptime() const
{
    // The unknown value -1 is passed on as it is; the formatter has to turn it into the
    // placeholder.
    return FormatUptimeSpan(uptime);
}

std::string CRouterInfo::FormatStatus() const
{
    std::string text;
    // A string that cannot be loaded shows the placeholder. Before the first successful online
    // poll `connected` is false, so the status reads as disconnected.
    if (!CStringTable::Load(
            connected ? strings::IDS_STATUS_CONNECTED : strings::IDS_STATUS_DISCONNECTED, text))
        return kPlaceholder;
    return text;
}

std::string CRouterInfo::FormatAddress() const
{
    // The address is kept as text and is unknown when empty, so the test is made here.
    return ipAddress.empty() ? std::string(kPlaceholder) : ipAddress;
}

std::string CRouterInfo::FormatConnectionDuration(bool withSeconds) const
{
    // The duration as of the last accepted poll; it does not advance between polls.
    return FormatDuration(connectionDuration, withSeconds);
}

std::string CRouterInfo::FormatStatsDuration(bool withSeconds) const
{
    // The period the averages were divided by, which may differ from the connection's duration.
    return FormatDuration(statsDuration, withSeconds);
}

std::string CRouterInfo::FormatNetworkLoad() const
{
    // An unreported load arrives as 255, which stands for unknown and not for a percentage.
    return FormatPercent(networkLoad);
}

std::string CRouterInfo::FormatProcessorLoad() const
{
    return FormatPercent(processorLoad);
}

std::string CRouterInfo::FormatDownRate() const
{
    // Already in bits per second: 8000 kbps from the router are stored as 8192000.
    return FormatRate(downRate);
}

std::string CRouterInfo::FormatUpRate() const
{
    return FormatRate(upRate);
}

std::string CRouterInfo::FormatBytesDown() const
{
    return FormatMegabytes(bytesDown);
}

std::string CRouterInfo::FormatBytesUp() const
{
    return FormatMegabytes(bytesUp);
}

std::string CRouterInfo::FormatAvgDownSpeed(int unit) const
{
    return FormatSpeed(avgDownSpeed, unit);
}

std::string CRouterInfo::FormatAvgUpSpeed(int unit) const
{
    return FormatSpeed(avgUpSpeed, unit);
}

std::string CRouterInfo::FormatCurDownSpeed(int unit) const
{
    // Unknown until a second poll of the same connection has given a difference.
    return FormatSpeed(curDownSpeed, unit);
}

std::string CRouterInfo::FormatCurUpSpeed(int unit) const
{
    return FormatSpeed(curUpSpeed, unit);
}

std::string CRouterInfo::FormatMinDownSpeed(int unit) const
{
    // Covers the time since the connection began or ResetActivity was last called, whichever is
    // later.
    return FormatSpeed(minDownSpeed, unit);
}

std::string CRouterInfo::FormatMinUpSpeed(int unit) const
{
    return FormatSpeed(minUpSpeed, unit);
}

std::string CRouterInfo::FormatMaxDownSpeed(int unit) const
{
    return FormatSpeed(maxDownSpeed, unit);
}

std::string CRouterInfo::FormatMaxUpSpeed(int unit) const
{
    return FormatSpeed(maxUpSpeed, unit);
}
