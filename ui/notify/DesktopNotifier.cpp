/*
 * Sends each notice to the desktop's service by an asynchronous call, or to the tray where that
 * fails. With a bus in hand Send delivers at once; otherwise it holds the notice, and the first
 * one held starts a thread that looks for the session bus. That thread leaves the members alone
 * and queues its outcome to OnSessionBusReached, which runs on this object's thread, joins the
 * other and passes on what was held, in order. If no bus was found, `bus` stays empty and the next
 * notice starts a new attempt.
 */
#include "ui/notify/DesktopNotifier.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "ui/notify/BusProbe.h"
#include "ui/notify/TrayMessages.h"
#include "watch/Notice.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// The server picks how long a notice stays.
constexpr int kServerTimeout = -1;

QString AppName()
{
    std::string name;
    CStringTable::Load(strings::IDS_APP_TITLE, name);
    return QString::fromLocal8Bit(name.c_str());
}

} // namespace

CDesktopNotifier::CDesktopNotifier(std::optional<QDBusConnection> connection,
                                   ITrayMessages& trayMessages, QObject* parent, int busWait)
    : QObject(parent), bus(std::move(connection)), fallback(trayMessages), busWaitMs(busWait)
{
}

// The thread refers to this object, and destroying a std::thread that is still joinable ends the
// program, so it is joined first.
CDesktopNotifier::~CDesktopNotifier()
{
    EndReaching();
}

CDesktopNotifier::ETopic CDesktopNotifier::TopicOf(ENoticeKind kind)
{
    switch (kind) {
    case ENoticeKind::LinkDown:
    case ENoticeKind::LinkBack:
    case ENoticeKind::Unstable:
        return TopicLink;
    case ENoticeKind::LineDown:
    case ENoticeKind::LineUp:
        return TopicLine;
    case ENoticeKind::SessionFailed:
    case ENoticeKind::Resumed:
        return TopicMonitoring;
    case ENoticeKind::RestartLimit:
        return TopicRestart;
    }
    // A kind without a topic replaces nothing on screen.
    return TopicNone;
}

void CDesktopNotifier::Notify(const SNotice& notice)
{
    Send(QString::fromLocal8Bit(notice.summary.c_str()),
         QString::fromLocal8Bit(notice.body.c_str()), TopicOf(notice.kind), notice.critical);
}

void CDesktopNotifier::Notify(const QString& summary, const QString& body)
{
    Send(summary, body, TopicNone, false);
}

void CDesktopNotifier::Send(const QString& summary, const QString& body, ETopic topic,
                            bool critical)
{
    if (!enabled)
        return;
    if (bus) {
        Deliver(summary, body, topic, critical);
        return;
    }
    // With 16 notices held, the seventeenth goes to the tray at once, ahead of those still
    // waiting.
    if (waiting.size() >= kMaxWaiting) {
        ShowInTray(summary, body);
        return;
    }
    // Queued before the attempt starts: if no eventfd can be made, the attempt ends within this
    // call and must find the notice in the list.
    waiting.push_back({summary, body, topic, critical});
    if (!reaching.joinable())
        ReachSessionBus();
}

// On its own thread: the probe, then Qt's connection, which waits no longer once the bus has
// answered. The outcome comes back to this object's thread.
void CDesktopNotifier::ReachSessionBus()
{
    cancelReaching = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelReaching < 0) {
        OnSessionBusReached(std::nullopt);
        return;
    }
    reaching = std::thread(
        [this, address = CBusProbe::SessionAddress(), wait = busWaitMs, cancel = cancelReaching] {
            const CBusProbe::EResult probe = CBusProbe(address).Run(wait, cancel);
            std::optional<QDBusConnection> reached;
            // CannotTell goes on to Qt as well, since Qt may know a kind of address that the probe
            // does not.
            if (probe == CBusProbe::EResult::Answers || probe == CBusProbe::EResult::CannotTell)
                reached = QDBusConnection::sessionBus();
            // A cancelled probe reports nothing, because whoever raised the descriptor is already
            // joining the thread.
            if (probe != CBusProbe::EResult::Cancelled)
                QMetaObject::invokeMethod(
                    this, [this, reached] { OnSessionBusReached(reached); }, Qt::QueuedConnection);
        });
}

void CDesktopNotifier::OnSessionBusReached(const std::optional<QDBusConnection>& reached)
{
    // Comes first so that `reaching` is no longer joinable, which lets a later Send start a new
    // attempt.
    EndReaching();
    if (reached && reached->isConnected())
        bus = reached;
    std::vector<SWaiting> held;
    // The list is emptied before the loop, because a receiver of Shown may call Notify and add to
    // `waiting` while the held notices are being gone through.
    held.swap(waiting);
    for (const SWaiting& notice : held) {
        if (bus)
            Deliver(notice.summary, notice.body, notice.topic, notice.critical);
        else
            ShowInTray(notice.summary, notice.body);
    }
}

void CDesktopNotifier::EndReaching()
{
    if (reaching.joinable()) {
        // An eventfd takes writes of eight bytes; a nonzero value makes it readable and wakes the
        // probe's poll.
        const std::uint64_t raise = 1;
        [[maybe_unused]] const ssize_t written = ::write(cancelReaching, &raise, sizeof raise);
        reaching.join();
    }
    // Closed only after the join, so the probe cannot be polling a descriptor that is closed or
    // used again for something else.
    if (cancelReaching >= 0)
        ::close(cancelReaching);
    cancelReaching = -1;
}

void CDesktopNotifier::Deliver(const QString& summary, const QString& body, ETopic topic,
                               bool critical)
{
    if (!bus->isConnected()) {
        ShowInTray(summary, body);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // An id of 0 asks for a new notice, and the ids start at 0. If the service answered "link
    // down" with 7, "link back" goes out with 7 and takes its place.
    const uint replaces = topic == TopicNone ? 0 : shownIds[topic];
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
    // A byte, the type the notification protocol gives the hint.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue<uchar>(critical ? kUrgencyCritical : kUrgencyNormal));
    // Order and types must match the method's signature, susssasa{sv}i, so `replaces` has to stay
    // unsigned. The empty list means no action buttons.
    call << AppName() << replaces << QString::fromLatin1(kIconName) << summary << body
         << QStringList() << hints << kServerTimeout;
    // As a child of this object the watcher goes with it, so no answer is handled after the
    // notifier is gone.
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call, kAnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, summary, body, topic] {
                // The watcher is still emitting its signal here, so its deletion is left to the
                // event loop.
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    // No service on the bus, or one that does not answer: the tray tells it.
                    ShowInTray(summary, body);
                    return;
                }
                if (topic != TopicNone)
                    shownIds[topic] = reply.value();
                emit Shown(true);
            });
}

void CDesktopNotifier::ShowInTray(const QString& summary, const QString& body)
{
    fallback.ShowTrayMessage(summary, body);
    emit Shown(false);
}
