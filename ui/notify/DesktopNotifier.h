#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <thread>
#include <vector>

enum class ENoticeKind;
struct SNotice;
class ITrayMessages;

// Shows notices through the desktop's notification service (org.freedesktop.Notifications on
// the session bus), with the program's name and icon. Where no service answers, the notice
// goes to the tray icon's balloon instead. The call never blocks the window: the session bus is
// reached on a thread of its own after a probe with a bounded wait (a bus that accepts and never
// answers would otherwise hold the window, and the program's end, for good), and the answer (or
// its absence) is handled when it arrives. A notice takes the place of the one before it about
// the same thing (the link, the line, monitoring) on screen, so "back" replaces "down".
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
    // The menu entry's name without ".desktop", for the desktop-entry hint.
    static constexpr const char* kDesktopEntry = "corvalink";
    static constexpr unsigned char kUrgencyNormal = 1;
    static constexpr unsigned char kUrgencyCritical = 2;

    // What a notice is about: one of these shows on screen at a time.
    enum ETopic
    {
        TopicNone,
        TopicLink,
        TopicLine,
        TopicMonitoring,
        TopicRestart,
        TopicCount
    };
    static ETopic TopicOf(ENoticeKind kind);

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
    // A notice about nothing shown before, of normal urgency.
    void Notify(const QString& summary, const QString& body);

signals:
    // A notice has been shown: by the service, or (false) by the tray.
    void Shown(bool byService);

private:
    struct SWaiting
    {
        QString summary;
        QString body;
        ETopic topic;
        bool critical;
    };

    void Send(const QString& summary, const QString& body, ETopic topic, bool critical);
    void Deliver(const QString& summary, const QString& body, ETopic topic, bool critical);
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
    int cancelReaching = -1;                 // an eventfd raised to end the probe
    std::array<uint, TopicCount> shownIds{}; // the service's id of each topic's last notice
};
