#include "ui/windows/WindowAppearance.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "ui/app/DesktopKind.h"
#include "ui/app/LocalText.h"
#include "ui/notify/DesktopNotifier.h"
#include "ui/tray/TrayIcon.h"
#include "ui/tray/TrayPresence.h"
#include "ui/windows/WindowStack.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWindow>
#include <string>
#include <utility>

CWindowAppearance::CWindowAppearance(QDialog& window, CTrayIcon& tray, CTrayPresence& trayPresence,
                                     std::function<void()> place)
    : window(window), tray(tray), trayPresence(trayPresence), place(std::move(place))
{
}

CWindowAppearance::~CWindowAppearance() = default;

// The window appears when the loop starts: hidden in the tray after a start at log-on with
// the icon there, minimised and inactive after one without, normally otherwise.
void CWindowAppearance::ShowOnStart()
{
    if (autoLoadHidden) {
        if (trayPresence.InUse())
            return;
        autoLoadHidden = false;
        ShowMinimisedInactive();
        return;
    }
    window.show();
}

// An X11 window takes its place and size on its first show, and that change takes a minimised
// state set before it off again (the window manager would show it normal and active): the
// window gets its place first, so that the show itself changes nothing but the state.
void CWindowAppearance::ShowMinimisedInactive()
{
    window.ensurePolished();
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    place();
    if (QWindow* handle = window.windowHandle())
        handle->setGeometry(window.geometry());
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.showMinimized();
    window.setAttribute(Qt::WA_ShowWithoutActivating, false);
}

// Out of the tray, or restored and on the screen; then the foremost of its windows in front.
void CWindowAppearance::BringUp(bool animate, bool windowEnded)
{
    autoLoadHidden = false;
    if (trayPresence.InUse()) {
        tray.ShowWindowAnimated(animate, true);
        return;
    }
    if (window.isMinimized())
        window.showNormal();
    else if (!window.isVisible() && !windowEnded)
        window.show();
    BringToForeground(ForemostOwnedWindow(&window));
}

// A dialog is centred anew each time it is shown unless it was placed: placed by its first show,
// the window comes back from the tray where it was, wherever the user had moved it.
void CWindowAppearance::OnShown()
{
    // Shown, however it came out of the tray: no longer hidden there since the log-on start.
    autoLoadHidden = false;
    window.setAttribute(Qt::WA_Moved, true);
}

void CWindowAppearance::CheckBroughtToFront()
{
    if (!CDesktopKind::IsWayland())
        return;
    QTimer::singleShot(kFrontCheckMs, &window, [this] {
        if (!window.isVisible() || QApplication::activeWindow())
            return;
        std::string title;
        std::string body;
        if (!CStringTable::Load(strings::IDS_NOTE_NOT_RAISED, title) ||
            !CStringTable::Load(strings::IDS_NOTE_NOT_RAISED_BODY, body))
            return;
        if (!notifier)
            notifier = std::make_unique<CDesktopNotifier>(std::nullopt, trayPresence);
        notifier->Notify(LocalText(title), LocalText(body));
    });
}
