#pragma once

class QWidget;

// Windows owned by a window, from Qt's stack of top-level windows: a window is owned by W when
// its parent chain leads to W.

// The visible window owned by `window` that is directly in front of it (the active modal one
// when there is one), or nullptr.
QWidget* WindowInFrontOwnedBy(QWidget* window);

// Starting at `window`, steps to the owned window in front as long as there is one; the last
// window reached (`window` itself when nothing it owns is in front of it).
QWidget* ForemostOwnedWindow(QWidget* window);

// Raises and activates `window`; false when there is none.
bool BringToForeground(QWidget* window);

// Asks every open window that `window` owns to close, the foremost first; each close is queued.
void CloseOwnedWindows(QWidget* window);
