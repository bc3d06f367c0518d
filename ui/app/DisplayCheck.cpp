/*
 * Decides from the environment and the arguments alone whether Qt may start, stopping at the first
 * sign of a platform or display.
 */
#include "ui/app/DisplayCheck.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <cstdlib>

bool CDisplayCheck::Found(int argc, const char* const* argv, FGetEnv getEnv)
{
    return IsSet(getEnv, "QT_QPA_PLATFORM") || NamesPlatform(argc, argv) ||
           IsSet(getEnv, "DISPLAY") || IsSet(getEnv, "WAYLAND_DISPLAY");
}

std::string CDisplayCheck::Message()
{
    return CStringTable::Get(strings::IDS_NO_DISPLAY) + "\n";
}

const char* CDisplayCheck::SystemVariable(const char* name)
{
    return std::getenv(name);
}

bool CDisplayCheck::IsSet(FGetEnv getEnv, const char* name)
{
    const char* value = getEnv(name);
    // A variable set to nothing counts as unset, so an empty DISPLAY alone finds no display.
    return value != nullptr && *value != '\0';
}

bool CDisplayCheck::NamesPlatform(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // "-platform NAME", "--platform NAME", "-platform=NAME" or "--platform=NAME".
        const std::size_t dashes = argument.rfind("--", 0) == 0 ? 2 : 1;
        // An empty argument must leave the loop body here: substr(1) on it would throw.
        if (argument.compare(0, 1, "-") != 0)
            continue;
        const std::string name = argument.substr(dashes);
        if (name == "platform" && i + 1 < argc)
            return true;
        // Nine is the length of "platform=", so "-platform=" with no name after it does not count.
        if (name.rfind("platform=", 0) == 0 && name.size() > 9)
            return true;
    }
    return false;
}
