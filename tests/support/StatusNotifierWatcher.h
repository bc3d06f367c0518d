/*
 * Keeps a list of tray items registered over D-Bus and drops an item when the bus name that owns
 * it vanishes. A registration enters through the adaptor's slot, becomes a bus name plus object
 * path in CWatcher, and leaves again as a signal that the adaptor relays. The adaptor holds no
 * list of its own and reads the watcher's on request.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>

// The watcher of tests/support/StatusNotifierWatcher.cpp: the items registered with it, and its
// D-Bus face (org.kde.StatusNotifierWatcher).
void SayLine(const QString& line);

class CWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CWatcher(QDBusConnection bus) : bus(bus), gone(bus.baseService(), bus)
    {
        // The default mode also reports names that appear or change owner; here just the loss of a
        // name counts.
        gone.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&gone, &QDBusServiceWatcher::serviceUnregistered, this, &CWatcher::OnGone);
    }

    QStringList Items() const { return items; }

    // An item names its own bus name (and the usual path) or, as some toolkits do, only a path
    // on the connection it calls from.
    void Register(const QString& service, const QDBusMessage& call)
    {
        QString name = service;
        QString path = QStringLiteral("/StatusNotifierItem");
        // A bus name cannot contain a slash, so a leading one marks a path. "/Tray" called from
        // ":1.42" gives ":1.42/Tray", while "org.app" gives "org.app/StatusNotifierItem".
        if (service.startsWith(QLatin1Char('/'))) {
            name = call.service();
            path = service;
        }
        const QString entry = name + path;
        // A repeated registration is stored once, yet it is still printed and signalled below.
        if (!items.contains(entry)) {
            items.append(entry);
            gone.addWatchedService(name);
        }
        SayLine(QStringLiteral("REGISTERED %1 %2").arg(name, path));
        emit ItemRegistered(entry);
    }

signals:
    void ItemRegistered(const QString& entry);
    void ItemUnregistered(const QString& entry);

private:
    void OnGone(const QString& name)
    {
        // Runs backwards because takeAt shifts later entries down; the indexes still to visit stay
        // right.
        for (qsizetype at = items.size() - 1; at >= 0; --at) {
            // The slash closes the name, so losing ":1.4" leaves ":1.42/Tray" alone. One name may
            // own several entries, so the loop goes on after a match.
            if (items.at(at).startsWith(name + QLatin1Char('/'))) {
                // The entry leaves the list before the signal goes out, so a slot that reads
                // Items() no longer finds it.
                emit ItemUnregistered(items.takeAt(at));
                SayLine(QStringLiteral("UNREGISTERED %1").arg(name));
            }
        }
    }

    QDBusConnection bus;
    QDBusServiceWatcher gone;
    QStringList items;
};

class CWatcherAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

public:
    // The watcher is also the QObject parent, so it deletes the adaptor and the raw pointer stays
    // valid as long as the adaptor lives.
    explicit CWatcherAdaptor(CWatcher* watcher) : QDBusAbstractAdaptor(watcher), watcher(watcher)
    {
        connect(watcher, &CWatcher::ItemRegistered, this,
                &CWatcherAdaptor::StatusNotifierItemRegistered);
        connect(watcher, &CWatcher::ItemUnregistered, this,
                &CWatcherAdaptor::StatusNotifierItemUnregistered);
    }

    QStringList RegisteredStatusNotifierItems() const { return watcher->Items(); }
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

public slots:
    // Qt fills in the trailing message itself; it is not a D-Bus argument, and it supplies the
    // caller's name for path-only registrations.
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& call)
    {
        watcher->Register(service, call);
    }
    void RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

signals:
    void StatusNotifierItemRegistered(const QString& entry);
    void StatusNotifierItemUnregistered(const QString& entry);
    void StatusNotifierHostRegistered();

private:
    CWatcher* watcher;
};
