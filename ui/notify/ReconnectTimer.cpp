#include "ui/notify/ReconnectTimer.h"

namespace {

std::chrono::milliseconds SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

CReconnectTimer::CReconnectTimer(QObject* parent)
    : CReconnectTimer(SteadyNow, CReconnectBackoff(), kTickMs, parent)
{
}

CReconnectTimer::CReconnectTimer(Clock now, CReconnectBackoff backoff, int tickMs, QObject* parent)
    : QObject(parent),
      wait(timers, std::move(now), std::move(backoff), std::chrono::milliseconds(tickMs),
           {[this](int secondsLeft) { emit Countdown(secondsLeft); }, [this] { emit Due(); }})
{
}
