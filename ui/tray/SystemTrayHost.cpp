/*
 * Keeps a map from window and icon id to a live QSystemTrayIcon, and turns the tray operations on
 * records into calls on that icon. Add creates the entry and connects its activation signal once;
 * Modify, Delete and ShowMessage find it again by the same key and return false when there is
 * none. Add and Modify share one helper that copies the flagged picture and tip. A click travels
 * from Qt's activation reason through a mouse message number to the entry's notify function,
 * queued to the window.
 */
#include "ui/tray/SystemTrayHost.h"

#include "ui/tray/TrayEvents.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QWidget>

namespace {

// Tips keep the Windows line ends in the record; tool tips here break lines on '\n' alone.
// The state line, where there is one, follows the tip on a line of its own.
QString DisplayTip(const STrayRecord& record)
{
    QString text = record.tip;
    // Joined with the Windows line end before the replacement below, so one pass converts both
    // parts: tip "A\r\nB" with state line "C" becomes "A\nB\nC".
    if (!record.stateLine.isEmpty())
        text += QStringLiteral("\r\n") + record.stateLine;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

bool AskStatusNotifierTray()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService)))
        return false;
    QDBusInterface watcher(QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
                           QString::fromLatin1(kWatcherService), bus);
    // If the property cannot be read, the invalid QVariant converts to false, which counts as no
    // host.
    return watcher.property("IsStatusNotifierHostRegistered").toBool();
}

} // namespace

CSystemTrayHost::CSystemTrayHost() = default;

bool CSystemTrayHost::IsStatusNotifierTray()
{
    static const bool statusNotifier = AskStatusNotifierTray();
    return statusNotifier;
}

CSystemTrayHost::~CSystemTrayHost() = default;

unsigned CSystemTrayHost::MouseMessageFor(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return mouse::LeftButtonUp;
    case QSystemTrayIcon::DoubleClick:
        return mouse::LeftButtonDoubleClick;
    case QSystemTrayIcon::Context:
        return mouse::RightButtonUp;
    case QSystemTrayIcon::MiddleClick:
        return mouse::MiddleButtonUp;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return 0;
}

// Parts whose flag is clear keep what the icon already shows. The menu has no flag of its own: a
// null one leaves the present menu in place.
void CSystemTrayHost::Apply(const STrayRecord& record, QSystemTrayIcon& icon)
{
    if (record.flags & STrayRecord::FlagIcon) {
        icon.setIcon(record.icon);
    }
    if (record.flags & STrayRecord::FlagTip) {
        icon.setToolTip(DisplayTip(record));
    }
    // An X11 tray icon with a context menu would open it on a right click as well as the
    // program's own: only the D-Bus item, whose host shows the menu, carries it.
    if (record.menu && icon.contextMenu() != record.menu && IsStatusNotifierTray()) {
        icon.setContextMenu(record.menu);
    }
}

bool CSystemTrayHost::Add(const STrayRecord& record)
{
    if (!IsAvailable() || !record.window) {
        return false;
    }
    // The window pointer serves here only as an address to compare; clicks go through the entry's
    // QPointer, which turns null when the window is destroyed.
    const Key key{record.window, record.id};
    auto found = entries.find(key);
    if (found == entries.end()) {
        SEntry entry;
        entry.icon = std::make_unique<QSystemTrayIcon>();
        entry.window = record.window;
        entry.id = record.id;
        QSystemTrayIcon* icon = entry.icon.get();
        found = entries.emplace(key, std::move(entry)).first;
        // Map nodes do not move when other entries come or go, so this pointer holds until the
        // entry is erased, which destroys the icon and its connection too.
        SEntry* added = &found->second;
        connect(icon, &QSystemTrayIcon::activated, this,
                [added](QSystemTrayIcon::ActivationReason reason) {
                    // The entry is read at click time, so a callback changed by a later Add or
                    // Modify takes effect without connecting again.
                    const unsigned mouseMessage = MouseMessageFor(reason);
                    if (added->callbackMessage != 0 && mouseMessage != 0 && added->notify &&
                        added->window) {
                        // The function and id are copied into the queued call, which may run after
                        // Delete has erased the entry.
                        QMetaObject::invokeMethod(
                            added->window.data(),
                            [notify = added->notify, id = added->id, mouseMessage] {
                                notify(id, mouseMessage);
                            },
                            Qt::QueuedConnection);
                    }
                });
    }
    // Adding an icon that is already there puts it back as given (after a panel restart).
    SEntry& entry = found->second;
    // Unlike Modify, Add clears the callback when its flag is missing: flags 6 (icon and tip)
    // leave 0 here, and clicks are then dropped.
    entry.callbackMessage = (record.flags & STrayRecord::FlagMessage) ? record.callbackMessage : 0;
    entry.notify = (record.flags & STrayRecord::FlagMessage) ? record.notify : nullptr;
    Apply(record, *entry.icon);
    entry.icon->show();
    return entry.icon->isVisible();
}

bool CSystemTrayHost::Modify(const STrayRecord& record)
{
    const auto found = entries.find(Key{record.window, record.id});
    if (found == entries.end()) {
        return false;
    }
    if (record.flags & STrayRecord::FlagMessage) {
        found->second.callbackMessage = record.callbackMessage;
        found->second.notify = record.notify;
    }
    Apply(record, *found->second.icon);
    return true;
}

bool CSystemTrayHost::Delete(const STrayRecord& record)
{
    const auto found = entries.find(Key{record.window, record.id});
    if (found == entries.end()) {
        return false;
    }
    found->second.icon->hide();
    entries.erase(found);
    return true;
}

bool CSystemTrayHost::ShowMessage(const STrayRecord& record, const QString& title,
                                  const QString& body)
{
    const auto found = entries.find(Key{record.window, record.id});
    if (found == entries.end() || !found->second.icon->isVisible())
        return false;
    QSystemTrayIcon& icon = *found->second.icon;
    icon.showMessage(title, body, icon.icon());
    return true;
}

bool CSystemTrayHost::IsAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool CSystemTrayHost::GetNotifyAreaRect(QRect& rect) const
{
    // Takes the first usable rectangle in key order; `rect` is left untouched when no icon has
    // one.
    for (const auto& [key, entry] : entries) {
        const QRect geometry = entry.icon->geometry();
        if (geometry.isValid() && !geometry.isEmpty()) {
            rect = geometry;
            return true;
        }
    }
    return false;
}
