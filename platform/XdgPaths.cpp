#include "platform/XdgPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kAccountBufferSize = 16384;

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

} // namespace xdg
