/*
 * Hands the timers and clock to the wait and turns its two callbacks into signals; `timers` must
 * stay declared before `wait`, which takes it at construction.
 */
#include "ui/notify/ReconnectTimer.h"

CReconnectTimer::CReconnectTimer(QObject* parent)
    : CReconnectTimer(CClock(), CReconnectBackoff(), kTickMs, parent)
{
}

CReconnectTimer::CReconnectTimer(Clock now, CReconnectBackoff backoff, int tickMs, QObject* parent)
    : QObject(parent),
      wait(timers, std::move(now), std::move(backoff), std::chrono::milliseconds(tickMs),
           {[this](int secondsLeft) { emit Countdown(secondsLeft); }, [this] { emit Due(); }})
{
}
