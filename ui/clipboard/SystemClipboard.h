#pragma once

#include <string>

class QWidget;

// The desktop's clipboard as the clipboard writer sees it: open, write plain text, close.
class ISystemClipboard
{
public:
    virtual ~ISystemClipboard() = default;

    // False when the clipboard cannot be had now.
    virtual bool Open(QWidget* owner) = 0;
    // Empties the clipboard and places `text` (8-bit, the system code page) as plain text;
    // true only when the clipboard took it.
    virtual bool Write(const std::string& text) = 0;
    // False when closing failed (the writer repeats it).
    virtual bool Close() = 0;
};
