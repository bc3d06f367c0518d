// A program that saves once, for the tests that watch its calls from outside:
//   corvalink-save-probe settings FOLDER HOURS   saves the settings in FOLDER/ with an hour limit
//   corvalink-save-probe autostart PROGRAM       writes the log-on entry for PROGRAM
//                                                ($XDG_CONFIG_HOME)
// Exits 0 when the save worked, 1 when it failed, 2 on a wrong command line.
#include "settings/Settings.h"
#include "settings/StartupRegistration.h"

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "settings") == 0) {
        CSettings settings(std::string(argv[2]) + "/");
        settings.Load(); // false without a file yet: the defaults are saved then
        settings.Update({.hourLimit = std::atoi(argv[3]), .model = "changed"});
        return settings.Save() ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "autostart") == 0) {
        CStartupRegistration registration("/AutoLoad", true);
        registration.SetProgramPath(argv[2]);
        return registration.Sync(true) ? 0 : 1;
    }
    return 2;
}
