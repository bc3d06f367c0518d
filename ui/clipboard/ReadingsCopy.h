#pragma once

#include "core/DisplayTexts.h"

#include <mutex>
#include <string>

class ISystemClipboard;
class QWidget;

// What the main window shows, copied to the clipboard: one value with its label and unit (a
// click on the value) or the whole report (Copy All). The text is built under the display lock;
// the clipboard is opened after the lock is let go.
class CReadingsCopy
{
public:
    // None of the three is owned; `display` is read under `displayLock`.
    CReadingsCopy(QWidget& window, const SDisplayTexts& display, std::mutex& displayLock);

    // Test seam: the clipboard to write (default: the desktop's).
    void SetClipboard(ISystemClipboard* system) { clipboard = system; }

    // Each is false when the copy failed and the user is to be told. A label without a copy is
    // no failure.
    bool CopyField(int valueLabelId);
    bool CopyAll();

private:
    bool Write(bool built, const std::string& text);

    QWidget& window;
    const SDisplayTexts& display;
    std::mutex& displayLock;
    ISystemClipboard* clipboard = nullptr;
};
