#pragma once

#include "ui/tray/TrayHost.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ITrayEvents;
class QMenu;

// The program's icon in the notification area, and the hide into and show from it of the main
// window. Owns nothing it is given: the main window removes the icon before it goes.
class CTrayIcon
{
public:
    static constexpr unsigned kIconId = 1;
    static constexpr int kAnimationMilliseconds = 200;

    // Uses the desktop's notification area (QSystemTrayIcon).
    CTrayIcon();
    // Uses `host`, which outlives the object (tests pass a fake).
    explicit CTrayIcon(ITrayHost& host);
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    void SetEvents(ITrayEvents* events);
    void SetWindow(QWidget* window);
    // The tray menu handed with the icon (not owned).
    void SetMenu(QMenu* menu) { this->menu = menu; }

    // A null icon or no tip means none; callbackMessage 0 means none.
    bool Add(unsigned callbackMessage, const QIcon& icon, const std::optional<QString>& tip);
    bool Modify(const QIcon& icon, const std::optional<QString>& tip);
    bool Delete();
    bool ReAdd(unsigned callbackMessage, const QIcon& icon, const std::optional<QString>& tip);
    // The line that goes below every tip from now on, outside the tip's 63 characters; empty
    // for none.
    void SetStateLine(const QString& line) { stateLine = line; }
    const QString& StateLine() const { return stateLine; }
    // A balloon from the icon; false when the icon is not in the tray.
    bool ShowMessage(const QString& title, const QString& body);

    bool TaskbarPresent() const;
    bool GetNotifyAreaRect(QRect& rect) const;

    // Hides the window into the tray or shows it from there, the caption flying between the
    // window and the notification area; false when the icon is not in the tray. Where the
    // notification area's place is not known the window still goes or comes, without the flight.
    // On Wayland a shown window without the focus is shown anew, as the compositor may have
    // minimised it unseen.
    bool ShowWindowAnimated(bool animate, bool show);
    // Gives the window its own taskbar button or takes it away (a tool window has none),
    // hiding a visible window while its type changes.
    bool SetTaskbarButton(bool on);
    void OnNotify(unsigned iconId, unsigned mouseMessage);
    // Shows `menu` at the mouse, its bottom-right corner there; true when the menu was shown,
    // whether or not something was chosen. A chosen action triggers while the menu is still
    // being tracked; connect to it with Qt::QueuedConnection to act after the menu has gone.
    bool PopupMenu(QMenu* menu);

    bool IsInTray() const { return inTray; }

    // The first 63 characters of `tip`.
    static QString CutTip(const QString& tip);

    // Replaces the caption animation (tests record the two rectangles instead).
    using Animator = std::function<void(const QRect& from, const QRect& to)>;
    void SetAnimator(Animator animator);

private:
    STrayRecord MakeRecord(unsigned flags, unsigned callbackMessage, const QIcon& icon,
                           const std::optional<QString>& tip) const;
    static unsigned FlagsFor(unsigned callbackMessage, const QIcon& icon,
                             const std::optional<QString>& tip);
    void Animate(const QRect& from, const QRect& to);
    static bool MayBeMinimisedUnseen();

    std::unique_ptr<ITrayHost> ownHost;
    ITrayHost& host;
    ITrayEvents* trayEvents = nullptr;
    bool inTray = false;
    // The clicks the host queues: straight to OnNotify.
    const std::function<void(unsigned, unsigned)> notify =
        [this](unsigned iconId, unsigned mouseMessage) { OnNotify(iconId, mouseMessage); };
    QPointer<QWidget> window;
    QPointer<QMenu> menu;
    Qt::WindowType windowType = Qt::Window; // the window's type while it has its button
    Animator animator;
    QString stateLine;
};
