#pragma once

#include <QString>
#include <string>

// A text of the program's 8-bit world (string table, router answers, settings) as Qt's text:
// the bytes are in the user's locale encoding, embedded zero bytes included.
inline QString LocalText(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
