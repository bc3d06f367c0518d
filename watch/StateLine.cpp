#include "watch/StateLine.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "watch/TextPattern.h"

using namespace strings;

std::string FormatStateLine(const SDisplayTexts& texts, bool linkUp,
                            std::optional<int> reconnectSeconds)
{
    if (reconnectSeconds)
        return FormatReconnectCountdown(*reconnectSeconds);
    std::string pattern;
    if (!CStringTable::Load(linkUp ? IDS_STATE_CONNECTED : IDS_STATE_DISCONNECTED, pattern))
        return std::string();
    return FillPattern(pattern, {texts.currentDownText, texts.currentUpText});
}

std::string FormatReconnectCountdown(int seconds)
{
    std::string pattern;
    if (!CStringTable::Load(IDS_STATE_RECONNECTING, pattern))
        return std::string();
    return FillPattern(pattern, {std::to_string(seconds)});
}
