#pragma once

#include "ui/tray/TrayHost.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <map>
#include <memory>

// The notification area through QSystemTrayIcon: one QSystemTrayIcon per added record, its
// clicks posted to the record's window as the record's callback message.
class CSystemTrayHost : public QObject, public ITrayHost
{
    Q_OBJECT

public:
    CSystemTrayHost();
    ~CSystemTrayHost() override;

    bool Add(const STrayRecord& record) override;
    bool Modify(const STrayRecord& record) override;
    bool Delete(const STrayRecord& record) override;
    bool IsAvailable() const override;
    bool GetNotifyAreaRect(QRect& rect) const override;
    bool ShowMessage(const STrayRecord& record, const QString& title, const QString& body) override;

    // The mouse message that an activation of the icon stands for; 0 for none.
    static unsigned MouseMessageFor(QSystemTrayIcon::ActivationReason reason);

    // Whether Qt puts the icons on D-Bus as StatusNotifierItems rather than into an X11 tray:
    // the question Qt asks once, at its first icon (a watcher on the session bus that has a
    // host). Asked once here too, so that the two answers agree.
    static bool IsStatusNotifierTray();

private:
    struct SEntry
    {
        std::unique_ptr<QSystemTrayIcon> icon;
        QPointer<QWidget> window;
        unsigned id = 0;
        unsigned callbackMessage = 0;
        std::function<void(unsigned, unsigned)> notify;
    };
    using Key = std::pair<const QWidget*, unsigned>;

    static void Apply(const STrayRecord& record, QSystemTrayIcon& icon);

    std::map<Key, SEntry> entries;
};
