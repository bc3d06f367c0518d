#pragma once

#include "ui/tray/TrayHost.h"

#include <vector>

// A notification area for tests: remembers every request, can refuse each kind of request and
// can play a click on the icon.
class CFakeTrayHost : public ITrayHost
{
public:
    enum class EOperation
    {
        Add,
        Modify,
        Delete,
    };
    struct SCall
    {
        EOperation operation;
        STrayRecord record;
    };

    bool Add(const STrayRecord& record) override;
    bool Modify(const STrayRecord& record) override;
    bool Delete(const STrayRecord& record) override;
    bool IsAvailable() const override { return available; }
    bool GetNotifyAreaRect(QRect& rect) const override;
    bool ShowMessage(const STrayRecord& record, const QString& title, const QString& body) override;

    // Queues the icon's click with `mouseMessage` on its window's thread, as a click on a real
    // icon does; false when no icon is shown.
    bool Click(unsigned mouseMessage) const;
    // The desktop's panel restarted: every icon is gone until it is added again.
    void Restart() { shown = false; }

    // What the test sets.
    bool available = true;
    bool refuseAdd = false;
    bool refuseModify = false;
    bool refuseDelete = false;
    QRect notifyArea{1800, 1050, 120, 30}; // empty: not known

    // What the test reads.
    struct SMessage
    {
        QString title;
        QString body;
    };
    std::vector<SCall> calls;
    std::vector<SMessage> messages; // the balloons shown
    bool shown = false;             // an icon is in the area
    STrayRecord current;            // what the area shows
};
