#include "settings/StartupRegistration.h"

#include "platform/FileException.h"
#include "platform/FileReplacement.h"
#include "platform/LockedFile.h"
#include "platform/ProgramPath.h"
#include "platform/XdgPaths.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/DesktopEntry.h"

#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kSystemAutostartFolder = "/etc/xdg/autostart";
constexpr const char* kAutostartSubfolder = "/autostart";
constexpr const char* kEntryExtension = ".desktop";
constexpr mode_t kEntryMode = 0644;
// An entry larger than this is not one that the program wrote; it is replaced.
constexpr std::size_t kMaxEntrySize = 64 * 1024;

enum class EReadResult
{
    Read,
    Missing,
    Foreign, // too long, or no regular file: not an entry that the program wrote
    Failed,
};

EReadResult ReadEntryFile(const std::string& path, std::string& content)
{
    try {
        CLockedFile file;
        file.Open(path, CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
        return file.ReadRest(content, kMaxEntrySize) ? EReadResult::Read : EReadResult::Foreign;
    } catch (const CFileException& error) {
        switch (error.GetCause()) {
        case CFileException::FileNotFound:
            return EReadResult::Missing;
        // A FIFO or a device of the entry's name is a value of another type: it is replaced
        // (or removed), never read.
        case CFileException::NotRegularFile:
            return EReadResult::Foreign;
        default:
            return EReadResult::Failed;
        }
    }
}

// What Sync needs to know of an existing entry.
struct SEntry
{
    bool valid = false; // a desktop entry that starts an application
    bool disabled = false;
    std::string exec;
};

bool IsKeyCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A key, optionally followed by a locale in brackets: "Name", "Name[de_DE]".
bool IsValidKey(const std::string& key)
{
    std::size_t at = 0;
    while (at < key.size() && IsKeyCharacter(key[at]))
        ++at;
    if (at == 0)
        return false;
    if (at == key.size())
        return true;
    return key[at] == '[' && key.back() == ']' && key.size() > at + 2 &&
           key.find_first_of("[]", at + 1) == key.size() - 1;
}

std::string TrimBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads the file by the Desktop Entry format: groups in brackets, key=value lines, comments.
SEntry ParseEntry(const std::string& content)
{
    SEntry entry;
    std::map<std::string, std::string> keys; // of the "Desktop Entry" group
    bool sawGroup = false;
    bool inMainGroup = false;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        if (TrimBlanks(line).empty() || line[0] == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3)
                return entry;
            const std::string group = line.substr(1, line.size() - 2);
            // The main group comes first and only once.
            if (!sawGroup && group != CDesktopEntry::kGroup)
                return entry;
            if (sawGroup && group == CDesktopEntry::kGroup)
                return entry;
            sawGroup = true;
            inMainGroup = group == CDesktopEntry::kGroup;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!sawGroup || equals == std::string::npos)
            return entry;
        const std::string key = TrimBlanks(line.substr(0, equals));
        if (!IsValidKey(key))
            return entry;
        if (inMainGroup && !keys.emplace(key, TrimBlanks(line.substr(equals + 1))).second)
            return entry;
    }
    const auto type = keys.find("Type");
    const auto exec = keys.find("Exec");
    if (type == keys.end() || type->second != "Application" || exec == keys.end())
        return entry;
    entry.valid = true;
    entry.exec = exec->second;
    // A hidden or switched-off entry starts nothing, so it is not the entry that is wanted.
    const auto hidden = keys.find("Hidden");
    const auto enabled = keys.find("X-GNOME-Autostart-enabled");
    entry.disabled = (hidden != keys.end() && hidden->second == "true") ||
                     (enabled != keys.end() && enabled->second == "false");
    return entry;
}

} // namespace

CStartupRegistration::CStartupRegistration(std::string switchText, bool forCurrentUser)
    : switchText(std::move(switchText)), forCurrentUser(forCurrentUser),
      programPath(CProgramPath::File())
{
}

std::string CStartupRegistration::AutostartFolder() const
{
    if (!forCurrentUser)
        return kSystemAutostartFolder;
    const std::string configHome = xdg::ConfigHome();
    if (configHome.empty())
        return std::string();
    return configHome + kAutostartSubfolder;
}

std::string CStartupRegistration::EntryPath() const
{
    const std::string folder = AutostartFolder();
    std::string title;
    if (folder.empty() || !CStringTable::Load(strings::IDS_APP_TITLE, title))
        return std::string();
    return folder + "/" + title + kEntryExtension;
}

std::string CStartupRegistration::CommandLine() const
{
    return CDesktopEntry::CommandLine(programPath, switchText);
}

std::string CStartupRegistration::EntryText() const
{
    return CDesktopEntry::Text(EDesktopEntryKind::Autostart, programPath, switchText);
}

bool CStartupRegistration::Sync(bool wanted)
{
    const std::string folder = AutostartFolder();
    if (folder.empty())
        return false;
    struct stat info
    {
    };
    if (stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return false;
        return wanted ? SetEntry(true) : true;
    }
    if (!S_ISDIR(info.st_mode))
        return false;
    const std::string path = EntryPath();
    if (path.empty())
        return false;
    std::string content;
    switch (ReadEntryFile(path, content)) {
    case EReadResult::Missing:
        return wanted ? SetEntry(true) : true;
    case EReadResult::Failed:
        return false;
    case EReadResult::Foreign:
        return SetEntry(wanted);
    case EReadResult::Read:
        break;
    }
    const SEntry entry = ParseEntry(content);
    if (wanted && entry.valid && !entry.disabled && entry.exec == CommandLine())
        return true;
    return SetEntry(wanted);
}

bool CStartupRegistration::SetEntry(bool present)
{
    const std::string folder = AutostartFolder();
    const std::string path = EntryPath();
    if (path.empty())
        return false;
    if (!present)
        return unlink(path.c_str()) == 0 || errno == ENOENT;
    if (programPath.empty() || !xdg::CreateFolder(folder))
        return false;
    try {
        // A desktop that reads the folder meanwhile sees the old entry or the new one, never a
        // part.
        CFileReplacement::Replace(path, EntryText(), kEntryMode);
        return true;
    } catch (const CResourceException&) {
        return false;
    } catch (const CFileException&) {
        return false;
    }
}
