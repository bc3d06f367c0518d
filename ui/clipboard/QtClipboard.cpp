/*
 * Adapts QClipboard to ISystemClipboard: Open merely checks that a clipboard exists, and Write
 * reads the text back to judge success.
 */
#include "ui/clipboard/QtClipboard.h"

#include "ui/app/LocalText.h"

#include <QClipboard>
#include <QGuiApplication>

CQtClipboard& CQtClipboard::Instance()
{
    static CQtClipboard clipboard;
    return clipboard;
}

bool CQtClipboard::Open(QWidget*)
{
    return QGuiApplication::clipboard() != nullptr;
}

bool CQtClipboard::Write(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        return false;
    }
    // Converted once, so that the comparison below uses exactly the string that was set.
    const QString written = LocalText(text);
    clipboard->clear();
    clipboard->setText(written);
    // The write counts only when the clipboard now holds the text.
    return clipboard->text() == written;
}

bool CQtClipboard::Close()
{
    return true;
}
