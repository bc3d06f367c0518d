#pragma once

#include <string>

// The user's base folders by the XDG Base Directory rules, each without a trailing '/'. A
// variable that is unset, empty or relative is ignored, as the rules ask; each is empty when no
// home folder is known either.
namespace xdg {

// $HOME, or the home folder of the user's account entry.
std::string HomeDirectory();
// $XDG_CONFIG_HOME, or HomeDirectory() + "/.config".
std::string ConfigHome();
// $XDG_STATE_HOME, or HomeDirectory() + "/.local/state".
std::string StateHome();
// Creates `folder` (absolute, without a trailing '/') and every missing folder above it,
// owner-only as the rules ask; true when it is a folder afterwards.
bool CreateFolder(const std::string& folder);

} // namespace xdg
