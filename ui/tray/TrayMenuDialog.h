#pragma once

#include "resources/DialogBuilder.h"

#include <QDialog>
#include <QPointer>

class QMenu;

// An invisible modal dialog whose whole life is tracking the tray menu at the mouse.
// Its run ends with ResultOk when the menu was shown, ResultFailed otherwise.
class CTrayMenuDialog : public QDialog
{
    Q_OBJECT

public:
    // `window` receives the chosen command (the menu's actions belong to it).
    CTrayMenuDialog(QMenu* menu, QWidget* window);

    // Where a menu of `size` goes so that its bottom-right corner is at `mouse`.
    static QPoint MenuPosition(const QPoint& mouse, const QSize& size);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Track();

    QPointer<QMenu> menu;
    QPointer<QWidget> window;
    bool started = false;
};
