// A desktop's tray as a StatusNotifierItem host sees it, for the window-manager tests: owns
// org.kde.StatusNotifierWatcher on the session bus (a test's private dbus-daemon), says that a
// host is there, and prints one line per item that registers or goes:
//
//   READY
//   REGISTERED <bus name> <object path>
//   UNREGISTERED <bus name>
//
// The test then talks to the item itself (gdbus) as a panel would: its properties, Activate,
// and its menu over com.canonical.dbusmenu. Ends on SIGTERM or when standard input closes.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kDefaultItemPath = "/StatusNotifierItem";

void Say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class CWatcher : public QObject
{
    Q_OBJECT

public:
    explicit CWatcher(QDBusConnection bus) : bus(bus), gone(bus.baseService(), bus)
    {
        gone.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&gone, &QDBusServiceWatcher::serviceUnregistered, this, &CWatcher::OnGone);
    }

    QStringList Items() const { return items; }

    // An item names its own bus name (and the usual path) or, as some toolkits do, only a path
    // on the connection it calls from.
    void Register(const QString& service, const QDBusMessage& call)
    {
        QString name = service;
        QString path = QString::fromLatin1(kDefaultItemPath);
        if (service.startsWith(QLatin1Char('/'))) {
            name = call.service();
            path = service;
        }
        const QString entry = name + path;
        if (!items.contains(entry)) {
            items.append(entry);
            gone.addWatchedService(name);
        }
        Say(QStringLiteral("REGISTERED %1 %2").arg(name, path));
        emit ItemRegistered(entry);
    }

signals:
    void ItemRegistered(const QString& entry);
    void ItemUnregistered(const QString& entry);

private:
    void OnGone(const QString& name)
    {
        for (qsizetype at = items.size() - 1; at >= 0; --at) {
            if (items.at(at).startsWith(name + QLatin1Char('/'))) {
                emit ItemUnregistered(items.takeAt(at));
                Say(QStringLiteral("UNREGISTERED %1").arg(name));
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

int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    if (pipe(signalPipe) != 0)
        return 1;
    std::signal(SIGTERM, OnSignal);
    QSocketNotifier quitOnSignal(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitOnSignal, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    QSocketNotifier quitOnEnd(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&quitOnEnd, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        if (read(STDIN_FILENO, &byte, 1) <= 0)
            app.quit();
    });

    CWatcher watcher(bus);
    new CWatcherAdaptor(&watcher);
    // The host's own name first: an item's toolkit asks whether a host is there before it
    // registers.
    const QString host = QStringLiteral("org.kde.StatusNotifierHost-%1").arg(getpid());
    if (!bus.registerObject(QString::fromLatin1(kWatcherPath), &watcher) ||
        !bus.registerService(host) || !bus.registerService(QString::fromLatin1(kWatcherService))) {
        std::fprintf(stderr, "could not take the watcher's name: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    Say(QStringLiteral("READY"));
    return app.exec();
}

#include "StatusNotifierWatcher.moc"
