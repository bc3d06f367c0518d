#include "settings/DesktopEntry.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace {

// Characters that the Desktop Entry rules allow in an Exec argument only within quotes.
constexpr const char* kReservedCharacters = " \t\n\"'\\><~|&;$*?#()`";
constexpr const char* kEscapedInQuotes = "\"`$\\";

// What only the menu's entry says: where it goes in the menu, the words a search finds it by,
// and which windows are its.
constexpr const char* kMenuLines = "Categories=Network;Monitor;\n"
                                   "Keywords=router;ADSL;modem;bandwidth;traffic;internet;\n"
                                   "StartupWMClass=Corvalink\n";
// What only the log-on entry says: the notification area may come up a little after log-on,
// and the program needs it.
constexpr const char* kAutostartLines = "X-GNOME-Autostart-enabled=true\n"
                                        "X-GNOME-Autostart-Delay=2\n"
                                        "X-KDE-autostart-after=panel\n"
                                        "X-LXQt-Need-Tray=true\n";

std::string Line(const char* key, const std::string& value)
{
    return std::string(key) + "=" + value + "\n";
}

} // namespace

std::string CDesktopEntry::Text(EDesktopEntryKind kind, const std::string& programPath,
                                const std::string& switchText)
{
    std::string text = std::string("[") + kGroup + "]\n";
    text += "Type=Application\n";
    text += Line("Name", EscapeValue(CStringTable::Get(strings::IDS_APP_TITLE)));
    text += Line("GenericName", EscapeValue(CStringTable::Get(strings::IDS_DESKTOP_GENERIC_NAME)));
    text += Line("Comment", EscapeValue(CStringTable::Get(strings::IDS_DESKTOP_COMMENT)));
    text += Line("Exec", CommandLine(programPath, switchText));
    text += Line("Icon", kIcon);
    text += "Terminal=false\n";
    text += kind == EDesktopEntryKind::Menu ? kMenuLines : kAutostartLines;
    return text;
}

std::string CDesktopEntry::CommandLine(const std::string& programPath,
                                       const std::string& switchText)
{
    std::string command = QuoteArgument(programPath, true);
    if (!switchText.empty())
        command += " " + QuoteArgument(switchText, false);
    return EscapeValue(command);
}

std::string CDesktopEntry::QuoteArgument(const std::string& argument, bool alwaysQuote)
{
    const bool quote = alwaysQuote || argument.empty() ||
                       argument.find_first_of(kReservedCharacters) != std::string::npos;
    std::string quoted;
    if (quote)
        quoted += '"';
    for (const char c : argument) {
        if (quote && std::char_traits<char>::find(kEscapedInQuotes, 4, c) != nullptr)
            quoted += '\\';
        else if (c == '%')
            quoted += '%'; // a lone '%' would start a field code
        quoted += c;
    }
    if (quote)
        quoted += '"';
    return quoted;
}

std::string CDesktopEntry::EscapeValue(const std::string& value)
{
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}
