/*
 * Finds the user's base folders from environment variables, with the home folder as the fallback,
 * and creates folders on request. Paths from the environment or the account entry pass through
 * AbsoluteFolder, where an empty string means "no usable folder" and sends the caller to its next
 * source.
 */
#include "platform/XdgPaths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kAccountBufferSize = 16384;
constexpr mode_t kFolderMode = 0700;

// An absolute folder from the variable without its trailing '/' ("/" stays), or empty.
std::string AbsoluteFolder(const char* value)
{
    if (value == nullptr || value[0] != '/')
        return std::string();
    std::string folder(value);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string AccountHome()
{
    std::vector<char> buffer(kAccountBufferSize);
    passwd record{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr)
        return std::string();
    // pw_dir points into buffer, so the path is copied into a string before buffer goes.
    return AbsoluteFolder(found->pw_dir);
}

// The variable's folder, or the home folder with `inHome` after it.
std::string BaseFolder(const char* variable, const char* inHome)
{
    const std::string folder = AbsoluteFolder(std::getenv(variable));
    if (!folder.empty())
        return folder;
    std::string home = xdg::HomeDirectory();
    if (home.empty())
        return std::string();
    // With "/" as home, plain joining would give "//.config"; clearing it gives "/.config".
    if (home == "/")
        home.clear();
    return home + inHome;
}

} // namespace

namespace xdg {

std::string HomeDirectory()
{
    const std::string home = AbsoluteFolder(std::getenv("HOME"));
    return home.empty() ? AccountHome() : home;
}

std::string ConfigHome()
{
    return BaseFolder("XDG_CONFIG_HOME", "/.config");
}

std::string StateHome()
{
    return BaseFolder("XDG_STATE_HOME", "/.local/state");
}

bool CreateFolder(const std::string& folder)
{
    // Searching from 1 skips the root: "/a/b" makes "/a", then, with no slash left, "/a/b" itself.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info
    {
    };
    // mkdir also reports EEXIST for a plain file, so the end result is checked here.
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace xdg
