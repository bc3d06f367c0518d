/*
 * Plays the desktop's notification server for a test. The constructor exports this object's slots
 * on the bus and claims the service name, and the destructor gives both up. In between, each
 * Notify call is appended to a list for the test to read, and the reply is the list's new length,
 * so ids run 1, 2, 3.
 */
#include "tests/ui/notify/FakeNotificationService.h"

namespace {
const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
} // namespace

CFakeNotificationService::CFakeNotificationService(const QDBusConnection& connection)
    : bus(connection)
{
    // The object comes first, so whoever sees the name finds the object behind it; if that fails,
    // the name is not claimed.
    registered = bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                 bus.registerService(kService);
}

CFakeNotificationService::~CFakeNotificationService()
{
    bus.unregisterService(kService);
    bus.unregisterObject(kPath);
}

uint CFakeNotificationService::Notify(const QString& app_name, uint replaces_id,
                                      const QString& app_icon, const QString& summary,
                                      const QString& body, const QStringList& actions,
                                      const QVariantMap& hints, int expire_timeout)
{
    received.push_back(
        {app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout});
    return static_cast<uint>(received.size());
}
