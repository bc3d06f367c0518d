#pragma once

#include <QIcon>
#include <QRect>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

// The record handed to the notification area for every operation.
struct STrayRecord
{
    enum Flag : unsigned
    {
        FlagMessage = 1, // callbackMessage is set
        FlagIcon = 2,    // icon is set
        FlagTip = 4,     // tip is set
    };
    static constexpr int kTipLength = 63; // characters the tip field holds

    QWidget* window = nullptr; // owner of the icon, on whose thread its clicks are handled
    unsigned id = 0;
    unsigned flags = 0;
    unsigned callbackMessage = 0;
    // What each click calls with the icon's id and the mouse message, queued on the window's
    // thread (the tray icon's OnNotify); set with the callback message.
    std::function<void(unsigned iconId, unsigned mouseMessage)> notify;
    QIcon icon;
    QString tip;
    // A line shown below the tip and not part of its 63 characters (empty: none), so that the
    // monitor's state fits beside the standard tip's figures.
    QString stateLine;
    // The tray menu, for a desktop that shows the icon's menu itself (a StatusNotifierItem
    // host reads it over D-Bus); the right click still comes as the callback message elsewhere.
    QMenu* menu = nullptr;
};

// The desktop's notification area. A click on the icon queues the record's `notify` on its
// window's thread with the icon id and the mouse message, so it is handled after whatever the
// window is doing now.
class ITrayHost
{
public:
    virtual ~ITrayHost() = default;

    virtual bool Add(const STrayRecord& record) = 0;
    // Changes what the record's flags name.
    virtual bool Modify(const STrayRecord& record) = 0;
    virtual bool Delete(const STrayRecord& record) = 0;
    // Whether the desktop has a notification area at all.
    virtual bool IsAvailable() const = 0;
    // The notification area's rectangle on the screen; false when it is not known.
    virtual bool GetNotifyAreaRect(QRect& rect) const = 0;
    // A balloon from the record's icon; false when the icon is not shown.
    virtual bool ShowMessage(const STrayRecord& record, const QString& title,
                             const QString& body) = 0;
};
