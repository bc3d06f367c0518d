#include "upnp/CounterUnwrap.h"

#include <algorithm>
#include <limits>

namespace {

constexpr auto kLargestTotal = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

} // namespace

std::int64_t CCounterUnwrap::Next(std::uint64_t raw, bool sameConnection)
{
    if (!started || !sameConnection) {
        total = std::min(raw, kLargestTotal);
    } else {
        const std::uint64_t step = raw >= lastRaw ? raw - lastRaw : StepAfterDrop(raw);
        // A total kept as a signed figure: one beyond its range stays at its top.
        total = step > kLargestTotal - total ? kLargestTotal : total + step;
    }
    started = true;
    wide = wide || raw >= kNarrowRange;
    lastRaw = raw;
    return static_cast<std::int64_t>(total);
}

std::uint64_t CCounterUnwrap::StepAfterDrop(std::uint64_t raw) const
{
    if (!wide && lastRaw < kNarrowRange) {
        const std::uint64_t wrapped = kNarrowRange - lastRaw + raw;
        if (wrapped < kLargestWrappedStep)
            return wrapped;
    }
    // Reset to 0 meanwhile: what it holds now is what came since.
    return raw;
}
