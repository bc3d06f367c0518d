#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// A notification server of the test's own: registered as org.freedesktop.Notifications on the
// given bus, it keeps every Notify call and answers with the next notification id.
class CFakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct SReceived
    {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
    };

    explicit CFakeNotificationService(const QDBusConnection& bus);
    ~CFakeNotificationService() override;

    // Whether the service and its object were registered on the bus.
    bool Registered() const { return registered; }
    const std::vector<SReceived>& Received() const { return received; }

public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expire_timeout);

private:
    QDBusConnection bus;
    bool registered = false;
    std::vector<SReceived> received;
};
