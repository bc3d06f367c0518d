#pragma once

#include <cstdint>

class CRouterInfo;

// The user's limits on one PPP connection (megabytes moved either way, hours online): readings
// over an enabled limit restart the router instead of being shown. The megabytes are looked at
// first.
class CRestartLimit
{
public:
    CRestartLimit(bool byMegabytes, std::int32_t megabyteLimit, bool byHours,
                  std::int32_t hourLimit);

    bool IsReached(const CRouterInfo& readings) const;

private:
    bool byMegabytes;
    std::int32_t megabyteLimit;
    bool byHours;
    std::int32_t hourLimit;
};
