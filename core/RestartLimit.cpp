/*
 * Compares one set of readings with the enabled limits; a limit that is off is not looked at, and
 * an unknown reading (-1) exceeds no limit of zero or more.
 */
#include "core/RestartLimit.h"

#include "core/RouterInfo.h"

CRestartLimit::CRestartLimit(bool byMegabytes, std::int32_t megabyteLimit, bool byHours,
                             std::int32_t hourLimit)
    : byMegabytes(byMegabytes), megabyteLimit(megabyteLimit), byHours(byHours), hourLimit(hourLimit)
{
}

bool CRestartLimit::IsReached(const CRouterInfo& readings) const
{
    if (byMegabytes && readings.MegabytesExceeded(megabyteLimit))
        return true;
    return byHours && readings.HoursExceeded(hourLimit);
}
