#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>
#include <thread>
#include <vector>

struct SNotice;
class ITrayMessages;

// Shows notices through the desktop's notification service (org.freedesktop.Notifications on
// the session bus), with the program's name and icon. Where no service answers, the notice
// goes to the tray icon's balloon instead. The call never blocks the window: the session bus is
// reached on a thread of its own after a probe with a bounded wait (a bus that accepts and never
// answers would otherwise hold the window, and the program's end, for good), and the answer (or
// its absence) is handled when it arrives.
class CDesktopNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    // The icon's name, as the menu entry names it.
    static constexpr const char* kIconName = "corvalink";
    // A service slower than this to answer is taken as none.
    static constexpr int kAnswerTimeoutMs = 5000;
    // Notices held while the session bus is being reached; more are shown in the tray.
    static constexpr std::size_t kMaxWaiting = 16;

    // On `bus` (tests pass a private one); none: the desktop's session bus, reached at the
    // first notice, so that a program with notifications off never talks to it. A session bus
    // that says nothing within `busWaitMs` is taken as none for that notice and tried again at
    // the next.
    CDesktopNotifier(std::optional<QDBusConnection> bus, ITrayMessages& fallback,
                     QObject* parent = nullptr, int busWaitMs = kAnswerTimeoutMs);
    // Ends a wait for the session bus at once.
    ~CDesktopNotifier() override;

    // Off: notices are dropped, neither service nor tray sees them.
    void SetEnabled(bool on) { enabled = on; }
    bool IsEnabled() const { return enabled; }

    void Notify(const SNotice& notice);
    void Notify(const QString& summary, const QString& body);

signals:
    // A notice has been shown: by the service, or (false) by the tray.
    void Shown(bool byService);

private:
    struct SWaiting
    {
        QString summary;
        QString body;
    };

    void Send(const QString& summary, const QString& body);
    void ShowInTray(const QString& summary, const QString& body);
    void ReachSessionBus();
    void OnSessionBusReached(const std::optional<QDBusConnection>& reached);
    void EndReaching();

    std::optional<QDBusConnection> bus;
    ITrayMessages& fallback;
    int busWaitMs;
    bool enabled = true;
    std::vector<SWaiting> waiting;
    std::thread reaching;
    int cancelReaching = -1; // an eventfd raised to end the probe
};
