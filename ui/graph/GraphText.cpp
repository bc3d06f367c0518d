/*
 * Turns 8-bit text in the local encoding into QString, for string-table entries and core figures
 * alike.
 */
#include "ui/graph/GraphText.h"

#include "resources/StringTable.h"

namespace graph_text {

QString Load(unsigned id)
{
    std::string text;
    if (!CStringTable::Load(id, text))
        return QString();
    return FromCore(text);
}

QString FromCore(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace graph_text
