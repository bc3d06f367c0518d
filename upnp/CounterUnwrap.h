#pragma once

#include <cstdint>

// One byte counter of a gateway as a running total that never goes down. The counters of the
// protocol's first version are 32 bits wide and pass their top after 4 GiB; a gateway that
// reports wider values keeps them.
class CCounterUnwrap
{
public:
    // What a 32-bit counter holds before it starts again from 0.
    static constexpr std::uint64_t kNarrowRange = std::uint64_t{1} << 32;
    // A wrap moves the counter by less than this between two polls (a 1 Gbit/s line polled
    // every 10 seconds moves 1.25 GB); a larger drop is a counter that was reset to 0.
    static constexpr std::uint64_t kLargestWrappedStep = kNarrowRange / 2;

    // The total for the next raw reading. `sameConnection`: the connection's uptime went on
    // since the last reading, so a decrease is a wrap or a reset of the counter, not a new
    // connection, which starts the total again from the raw value.
    std::int64_t Next(std::uint64_t raw, bool sameConnection);
    void Forget() { started = false; }

private:
    // The increase from the last raw reading to `raw`, when `raw` is lower.
    std::uint64_t StepAfterDrop(std::uint64_t raw) const;

    bool started = false;
    bool wide = false; // a value beyond 32 bits was seen: this counter does not wrap at 4 GiB
    std::uint64_t lastRaw = 0;
    std::uint64_t total = 0;
};
