/*
 * Plays a notification area in memory with room for one icon. Add, Modify and Delete log the
 * request before deciding on it, so refused ones are in the log too. Changes, messages and clicks
 * need an icon that was added first.
 */
#include "tests/support/ui/FakeTrayHost.h"

#include <QWidget>

bool CFakeTrayHost::Add(const STrayRecord& record)
{
    calls.push_back({EOperation::Add, record});
    if (refuseAdd || !available || shown) {
        return false;
    }
    shown = true;
    current = record;
    return true;
}

bool CFakeTrayHost::Modify(const STrayRecord& record)
{
    calls.push_back({EOperation::Modify, record});
    if (refuseModify || !shown) {
        return false;
    }
    // Takes over just the flagged fields. The flags add up: an icon added with a tip and then
    // modified with FlagIcon alone keeps its tip and carries both flags.
    if (record.flags & STrayRecord::FlagMessage) {
        current.callbackMessage = record.callbackMessage;
        current.notify = record.notify;
    }
    if (record.flags & STrayRecord::FlagIcon) {
        current.icon = record.icon;
    }
    if (record.flags & STrayRecord::FlagTip) {
        current.tip = record.tip;
        current.stateLine = record.stateLine;
    }
    current.flags |= record.flags;
    return true;
}

bool CFakeTrayHost::Delete(const STrayRecord& record)
{
    calls.push_back({EOperation::Delete, record});
    if (refuseDelete || !shown) {
        return false;
    }
    shown = false;
    return true;
}

bool CFakeTrayHost::ShowMessage(const STrayRecord&, const QString& title, const QString& body)
{
    if (!shown) {
        return false;
    }
    messages.push_back({title, body});
    return true;
}

bool CFakeTrayHost::GetNotifyAreaRect(QRect& rect) const
{
    rect = notifyArea;
    return available && !notifyArea.isEmpty();
}

bool CFakeTrayHost::Click(unsigned mouseMessage) const
{
    if (!shown || !(current.flags & STrayRecord::FlagMessage)) {
        return false;
    }
    if (!current.notify || !current.window)
        return false;
    // Queued, so the handler runs from the event loop after Click has returned. The lambda copies
    // the handler and id, so later changes to the record do not affect it.
    QMetaObject::invokeMethod(
        current.window,
        [notify = current.notify, id = current.id, mouseMessage] { notify(id, mouseMessage); },
        Qt::QueuedConnection);
    return true;
}
