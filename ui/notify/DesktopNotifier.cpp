#include "ui/notify/DesktopNotifier.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "ui/notify/TrayMessages.h"
#include "watch/Notice.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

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
                                   ITrayMessages& trayMessages, QObject* parent)
    : QObject(parent), bus(std::move(connection)), fallback(trayMessages)
{
}

void CDesktopNotifier::Notify(const SNotice& notice)
{
    Notify(QString::fromLocal8Bit(notice.summary.c_str()),
           QString::fromLocal8Bit(notice.body.c_str()));
}

void CDesktopNotifier::Notify(const QString& summary, const QString& body)
{
    if (!enabled)
        return;
    if (!bus)
        bus = QDBusConnection::sessionBus();
    if (!bus->isConnected()) {
        ShowInTray(summary, body);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    const uint replacesNone = 0;
    call << AppName() << replacesNone << QString::fromLatin1(kIconName) << summary << body
         << QStringList() << QVariantMap() << kServerTimeout;
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call, kAnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, body] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            // No service on the bus, or one that does not answer: the tray tells it.
            ShowInTray(summary, body);
            return;
        }
        emit Shown(true);
    });
}

void CDesktopNotifier::ShowInTray(const QString& summary, const QString& body)
{
    fallback.ShowTrayMessage(summary, body);
    emit Shown(false);
}
