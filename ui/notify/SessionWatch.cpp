#include "ui/notify/SessionWatch.h"

#include "core/ExitMessages.h"
#include "core/RouterInfo.h"
#include "core/RouterThread.h"
#include "watch/StateLine.h"

CSessionWatch::CSessionWatch(ITrayMessages& tray, QObject* parent)
    : CSessionWatch(std::nullopt, tray, CClock(), CReconnectBackoff(), CReconnectTimer::kTickMs,
                    parent)
{
}

// The clock is copied rather than moved, because this object and the timer each keep one.
CSessionWatch::CSessionWatch(std::optional<QDBusConnection> bus, ITrayMessages& tray,
                             CReconnectTimer::Clock now, CReconnectBackoff backoff, int tickMs,
                             QObject* parent)
    : QObject(parent), clock(now), notifier(std::move(bus), tray),
      timer(now, std::move(backoff), tickMs)
{
    connect(&timer, &CReconnectTimer::Countdown, this, &CSessionWatch::Countdown);
    connect(&timer, &CReconnectTimer::Due, this, &CSessionWatch::ReconnectDue);
}

void CSessionWatch::SetNotifications(bool on)
{
    notifier.SetEnabled(on);
}

void CSessionWatch::SetAutoReconnect(bool on)
{
    // The flag only affects later failures, so a wait already running has to be stopped
    // separately.
    autoReconnect = on;
    if (!on)
        timer.Stop();
}

void CSessionWatch::OnReadings(const CRouterInfo& readings)
{
    linkUp = readings.connected;
    timer.OnSessionWorked();
    // The notices follow the readings even while notifications are off, so that turning them
    // on does not report a change that happened long before.
    for (const SNotice& notice : notices.OnReadings(readings, NoticeTime()))
        notifier.Notify(notice);
}

void CSessionWatch::OnRestartLimit(CConnectionNotices::ELimit limit, int value)
{
    Tell(notices.OnRestartLimit(limit, value));
}

CSessionWatch::EEndAction CSessionWatch::OnSessionEnded(int exitCode, bool windowHidden)
{
    linkUp = false;
    if (exitCode == CRouterThread::ExitDisconnected) {
        OnDisconnect();
        return EEndAction::Nothing;
    }
    if (ExitMessageId(exitCode) == 0)
        return EEndAction::Nothing; // closed, or a code with no message: as without the watch
    // A failure is told once however often reconnecting fails again.
    if (autoReconnect && timer.OnSessionEnded(exitCode)) {
        Tell(notices.OnSessionFailed(exitCode));
        return EEndAction::Reconnecting;
    }
    // Not retried: a refused login needs the user, so it is shown as always.
    if (notifier.IsEnabled() && windowHidden && exitCode != CRouterThread::ExitLoginFailed) {
        std::optional<SNotice> notice = notices.OnSessionFailed(exitCode);
        if (notice)
            notice->critical = true; // nothing tries again: monitoring has stopped
        Tell(notice);
        return notice ? EEndAction::Notified : EEndAction::Nothing;
    }
    return EEndAction::ShowMessage;
}

void CSessionWatch::OnConnect()
{
    timer.ConnectNow();
}

void CSessionWatch::OnDisconnect()
{
    timer.Stop();
    notices.OnStopped();
}

std::string CSessionWatch::StateLine(const SDisplayTexts& texts) const
{
    if (!notifier.IsEnabled() && !autoReconnect)
        return std::string();
    std::optional<int> secondsLeft;
    if (timer.IsWaiting())
        secondsLeft = timer.SecondsLeft();
    return FormatStateLine(texts, linkUp, secondsLeft, notices.Unstable());
}

std::chrono::seconds CSessionWatch::NoticeTime() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(clock.Monotonic());
}

void CSessionWatch::Tell(const std::optional<SNotice>& notice)
{
    if (notice)
        notifier.Notify(*notice);
}
