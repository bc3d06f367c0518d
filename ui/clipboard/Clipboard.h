#pragma once

#include <string>

class ISystemClipboard;
class QWidget;

// The clipboard writer of the main window, which owns the clipboard while it is open.
// It keeps nothing after a write; a clipboard still open when it goes is closed.
class CClipboard
{
public:
    // Uses the desktop's clipboard (CQtClipboard).
    explicit CClipboard(QWidget* window);
    CClipboard(QWidget* window, ISystemClipboard& system);
    ~CClipboard();
    CClipboard(const CClipboard&) = delete;
    CClipboard& operator=(const CClipboard&) = delete;

    // Tried once: false when another program holds the clipboard.
    bool Open();
    // Replaces the clipboard's content by `text`; true only when the clipboard took it.
    bool WriteText(const std::string& text);
    // Closes the clipboard, repeating until that succeeds.
    void Close();

private:
    QWidget* window;
    ISystemClipboard& system;
    bool open = false;
};
