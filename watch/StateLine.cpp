#include "watch/StateLine.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "watch/TextPattern.h"

using namespace strings;

std::string FormatStateLine(const SDisplayTexts& texts, bool linkUp,
                            std::optional<int> reconnectSeconds, bool unstable)
{
    if (reconnectSeconds)
        return FormatReconnectCountdown(*reconnectSeconds);
    const unsigned up = unstable ? IDS_STATE_UNSTABLE : IDS_STATE_CONNECTED;
    const unsigned down = unstable ? IDS_STATE_DISCONNECTED_UNSTABLE : IDS_STATE_DISCONNECTED;
    std::string pattern;
    if (!CStringTable::Load(linkUp ? up : down, pattern))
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
