// A desktop's tray as a StatusNotifierItem host sees it, for the window-manager tests: owns
// org.kde.StatusNotifierWatcher on the session bus (a test's private dbus-daemon), says that a
// host is there, and prints one line per item that registers or goes:
//
//   READY
//   REGISTERED <bus name> <object path>
//   UNREGISTERED <bus name>
//
// The test then talks to the item itself (gdbus) as a panel would: its properties, Activate,
// and its menu over com.canonical.dbusmenu. Ends on SIGTERM.
#include "tests/support/StatusNotifierWatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

} // namespace

void SayLine(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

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
    SayLine(QStringLiteral("READY"));
    return app.exec();
}
