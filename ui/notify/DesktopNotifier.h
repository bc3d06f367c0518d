#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

struct SNotice;
class ITrayMessages;

// Shows notices through the desktop's notification service (org.freedesktop.Notifications on
// the session bus), with the program's name and icon. Where no service answers, the notice
// goes to the tray icon's balloon instead. The call never blocks the window: the answer (or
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

    // On `bus` (tests pass a private one); none: the desktop's session bus, reached at the
    // first notice, so that a program with notifications off never talks to it.
    CDesktopNotifier(std::optional<QDBusConnection> bus, ITrayMessages& fallback,
                     QObject* parent = nullptr);

    // Off: notices are dropped, neither service nor tray sees them.
    void SetEnabled(bool on) { enabled = on; }
    bool IsEnabled() const { return enabled; }

    void Notify(const SNotice& notice);
    void Notify(const QString& summary, const QString& body);

signals:
    // A notice has been shown: by the service, or (false) by the tray.
    void Shown(bool byService);

private:
    void ShowInTray(const QString& summary, const QString& body);

    std::optional<QDBusConnection> bus;
    ITrayMessages& fallback;
    bool enabled = true;
};
