#pragma once

#include <string>

// The program's two desktop entries, the menu's and the log-on start's, built by one function so
// that they name the same program, icon and comment.
enum class EDesktopEntryKind
{
    Menu,      // share/applications/corvalink.desktop, written when the program is installed
    Autostart, // the log-on start entry (CStartupRegistration)
};

class CDesktopEntry
{
public:
    static constexpr const char* kGroup = "Desktop Entry";
    // The icon theme's name of the program's icon, installed beside the program.
    static constexpr const char* kIcon = "corvalink";

    // The whole text of the entry. The Exec line is the program path, quoted, then a blank and
    // the switch when there is one. A CResourceException when a text cannot be loaded.
    static std::string Text(EDesktopEntryKind kind, const std::string& programPath,
                            const std::string& switchText);
    // The Exec value as it stands in the file.
    static std::string CommandLine(const std::string& programPath, const std::string& switchText);

    // One Exec argument as the Desktop Entry rules want it: in double quotes (always, or when
    // it holds a reserved character) with '"', '`', '$' and '\' escaped, and '%' doubled.
    static std::string QuoteArgument(const std::string& argument, bool alwaysQuote);
    // A string value's escapes, which a reader undoes before the Exec quoting.
    static std::string EscapeValue(const std::string& value);
};
