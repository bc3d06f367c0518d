#include "ui/windows/WindowStack.h"

#include <QApplication>
#include <QWidget>

namespace {

// Whether `candidate` is a window that `owner` owns directly.
bool IsOwnedBy(const QWidget* candidate, const QWidget* owner)
{
    const QWidget* parent = candidate->parentWidget();
    return parent && parent->window() == owner;
}

// Whether `window` is `ancestor` or lies above it in the ownership chain.
bool LeadsTo(const QWidget* window, const QWidget* ancestor)
{
    for (const QWidget* w = window; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

QWidget* WindowInFrontOwnedBy(QWidget* window)
{
    if (!window) {
        return nullptr;
    }
    QList<QWidget*> owned;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate != window && candidate->isVisible() && IsOwnedBy(candidate, window)) {
            owned.append(candidate);
        }
    }
    // Qt keeps no z-order of its own: the modal stack says what is in front, then activation.
    for (QWidget* front : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        for (QWidget* candidate : owned) {
            if (front && LeadsTo(front, candidate)) {
                return candidate;
            }
        }
    }
    return owned.isEmpty() ? nullptr : owned.front();
}

QWidget* ForemostOwnedWindow(QWidget* window)
{
    QWidget* current = window;
    while (QWidget* next = WindowInFrontOwnedBy(current)) {
        current = next;
    }
    return current;
}

bool BringToForeground(QWidget* window)
{
    if (!window) {
        return false;
    }
    window->raise();
    window->activateWindow();
    return true;
}

void CloseOwnedWindows(QWidget* window)
{
    QWidget* front = WindowInFrontOwnedBy(window);
    if (!front)
        return;
    CloseOwnedWindows(front);
    while (!QMetaObject::invokeMethod(
        front, [front] { front->close(); }, Qt::QueuedConnection)) {
    }
}
