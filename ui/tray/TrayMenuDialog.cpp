#include "ui/tray/TrayMenuDialog.h"

#include <QCursor>
#include <QMenu>
#include <QTimer>

CTrayMenuDialog::CTrayMenuDialog(QMenu* menu, QWidget* window)
    : QDialog(nullptr), menu(menu), window(window)
{
    CDialogBuilder::Build(dialogs::HiddenDialogTemplate(), *this);
    // It only hosts the menu's modal run; nothing of it reaches the screen.
    setAttribute(Qt::WA_DontShowOnScreen);
}

QPoint CTrayMenuDialog::MenuPosition(const QPoint& mouse, const QSize& size)
{
    return mouse - QPoint(size.width(), size.height());
}

void CTrayMenuDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!started) {
        started = true;
        // Track once the modal run has begun.
        QTimer::singleShot(0, this, &CTrayMenuDialog::Track);
    }
}

void CTrayMenuDialog::Track()
{
    if (!menu) {
        done(dialogs::ResultFailed);
        return;
    }
    activateWindow();
    menu->exec(MenuPosition(QCursor::pos(), menu->sizeHint()));
    done(dialogs::ResultOk);
}
