#pragma once

#include "core/DisplayTexts.h"

#include <optional>
#include <string>

// The monitor's state in one line, for the tray tip and the status label: the countdown while a
// reconnection waits; else, with the PPP connection up, the current speeds as the window shows
// them; else "Disconnected". A flapping link (`unstable`) says "unstable" too. Empty when a text
// cannot be loaded.
std::string FormatStateLine(const SDisplayTexts& texts, bool linkUp,
                            std::optional<int> reconnectSeconds, bool unstable = false);
// "Reconnecting in N s".
std::string FormatReconnectCountdown(int seconds);
