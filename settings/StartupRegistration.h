#pragma once

#include <string>

// Makes the desktop start the program when the user logs on, or stops it from doing so, through
// an XDG autostart entry "<title>.desktop" whose Exec line is the program's path, quoted, a blank
// and the switch. Sync touches the entry only when it differs from what is wanted.
class CStartupRegistration
{
public:
    // forCurrentUser: the user's own autostart folder ($XDG_CONFIG_HOME/autostart, or
    // ~/.config/autostart); otherwise the system-wide one (/etc/xdg/autostart).
    CStartupRegistration(std::string switchText, bool forCurrentUser);

    // True when the entry now agrees with `wanted`.
    bool Sync(bool wanted);
    // Writes the entry (present) or removes it; true on success.
    bool SetEntry(bool present);

    // The program path written into the entry; the running program's file unless set (tests).
    void SetProgramPath(std::string path) { programPath = std::move(path); }

    // The folder that holds the entry; empty when no home folder is known.
    std::string AutostartFolder() const;
    // The entry's file; empty when no folder is known or the title cannot be loaded.
    std::string EntryPath() const;
    // The Exec value as it stands in the file.
    std::string CommandLine() const;
    // The whole text of the entry as SetEntry writes it.
    std::string EntryText() const;

private:
    const std::string switchText;
    const bool forCurrentUser;
    std::string programPath;
};
