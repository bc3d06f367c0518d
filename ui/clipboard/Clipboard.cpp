/*
 * Guards a system clipboard with an open flag: text is written only after a successful Open, and
 * the destructor closes what is still open.
 */
#include "ui/clipboard/Clipboard.h"

#include "ui/clipboard/QtClipboard.h"

CClipboard::CClipboard(QWidget* window) : CClipboard(window, CQtClipboard::Instance()) {}

CClipboard::CClipboard(QWidget* window, ISystemClipboard& system) : window(window), system(system)
{
}

CClipboard::~CClipboard()
{
    if (open) {
        Close();
    }
}

bool CClipboard::Open()
{
    open = system.Open(window);
    return open;
}

bool CClipboard::WriteText(const std::string& text)
{
    return open && system.Write(text);
}

void CClipboard::Close()
{
    // Makes a repeated Close do nothing.
    if (!open) {
        return;
    }
    while (!system.Close()) {
    }
    open = false;
}
