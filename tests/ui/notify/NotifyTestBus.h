#pragma once

#include "core/RouterInfo.h"
#include "tests/support/PrivateDbusDaemon.h"
#include "tests/ui/notify/FakeNotificationService.h"
#include "ui/notify/TrayMessages.h"

#include <QDBusConnection>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Readings of a router whose PPP link has been up `connectionSeconds`, and of one without it.
inline CRouterInfo Online(int connectionSeconds, const char* downRate = "512")
{
    CRouterInfo info;
    EXPECT_TRUE(info.UpdateOnline(connectionSeconds, connectionSeconds, downRate, "128", "1572864",
                                  "262144", "10.0.0.2", "", "", 86400));
    return info;
}

inline CRouterInfo Offline()
{
    CRouterInfo info;
    EXPECT_TRUE(info.UpdateOffline("", "", 86400));
    return info;
}

// The tray's balloon as a test sees it.
class CFakeTrayMessages : public ITrayMessages
{
public:
    struct SMessage
    {
        QString title;
        QString body;
    };

    void ShowTrayMessage(const QString& title, const QString& body) override
    {
        shown.push_back({title, body});
    }

    std::vector<SMessage> shown;
};

// A private session bus with two connections to it: one for the code under test, one for the
// fake notification server, which StartService registers.
class CPrivateNotifyBus
{
public:
    CPrivateNotifyBus()
    {
        static int serial = 0;
        ++serial;
        serviceName = QString("fake-notifications-%1").arg(serial);
        clientName = QString("notify-client-%1").arg(serial);
        // Without a daemon the address is empty and both connections are down.
        const QString address = QString::fromStdString(daemon.Address());
        serviceBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, serviceName));
        clientBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, clientName));
    }
    ~CPrivateNotifyBus()
    {
        service.reset();
        serviceBus.reset();
        clientBus.reset();
        QDBusConnection::disconnectFromBus(serviceName);
        QDBusConnection::disconnectFromBus(clientName);
    }
    CPrivateNotifyBus(const CPrivateNotifyBus&) = delete;
    CPrivateNotifyBus& operator=(const CPrivateNotifyBus&) = delete;

    bool Connected() const { return serviceBus->isConnected() && clientBus->isConnected(); }

    void StartService()
    {
        service = std::make_unique<CFakeNotificationService>(*serviceBus);
        ASSERT_TRUE(service->Registered());
    }

    // The summaries received so far.
    std::vector<QString> Summaries() const
    {
        std::vector<QString> summaries;
        if (service) {
            for (const auto& received : service->Received())
                summaries.push_back(received.summary);
        }
        return summaries;
    }

    CPrivateDbusDaemon daemon;
    QString serviceName;
    QString clientName;
    std::unique_ptr<QDBusConnection> serviceBus;
    std::unique_ptr<QDBusConnection> clientBus;
    std::unique_ptr<CFakeNotificationService> service;
};

// A test with a private bus of its own.
class NotifyBusTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bus.Connected()); }

    void StartService() { bus.StartService(); }

    CPrivateNotifyBus bus;
    QDBusConnection& clientBus = *bus.clientBus;
    std::unique_ptr<CFakeNotificationService>& service = bus.service;
    CFakeTrayMessages tray;
};
