#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <type_traits>
#include <utility>

// The program's one clock, injected the same way wherever time is read: the monotonic time that
// waits and deadlines are measured on, the wall time that stamps and local dates come from, and
// the length of the pauses that a wait is counted in. Each is the system's unless given; tests
// give one that runs faster, stands still, is moved or pauses shorter, so the product's waits of
// seconds run in milliseconds while its constants stay.
class CClock
{
public:
    // Monotonic time in milliseconds since an arbitrary start.
    using MonotonicFunction = std::function<std::chrono::milliseconds()>;
    using WallFunction = std::function<std::time_t()>;
    // The length that a pause lasts, from the length the program gives it.
    using PauseFunction = std::function<std::chrono::milliseconds(std::chrono::milliseconds)>;

    // The system's clocks.
    CClock() = default;
    CClock(MonotonicFunction monotonic, WallFunction wall)
        : monotonic(std::move(monotonic)), wall(std::move(wall))
    {
    }
    // A test's monotonic time (the wall time the system's), or a test's wall time (the monotonic
    // time the system's): each from a plain function, as tests write them.
    template <typename F>
    requires std::is_invocable_r_v<std::chrono::milliseconds, F> CClock(F function)
        : monotonic(std::move(function))
    {
    }
    template <typename F>
    requires std::is_invocable_r_v<std::time_t, F> &&
        (!std::is_invocable_r_v<std::chrono::milliseconds, F>)CClock(F function)
        : wall(std::move(function))
    {
    }
    // A test's pauses, the times the system's.
    template <typename F>
    requires std::is_invocable_r_v<std::chrono::milliseconds, F, std::chrono::milliseconds>
    CClock(F function) : pause(std::move(function))
    {
    }

    std::chrono::milliseconds Monotonic() const
    {
        if (monotonic)
            return monotonic();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    std::time_t Wall() const { return wall ? wall() : std::time(nullptr); }
    // How long a pause of `length` lasts on this clock: `length` itself on the system's.
    std::chrono::milliseconds Pause(std::chrono::milliseconds length) const
    {
        return pause ? pause(length) : length;
    }

private:
    MonotonicFunction monotonic;
    WallFunction wall;
    PauseFunction pause;
};
