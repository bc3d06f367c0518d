// corvalink-demo-settings: writes a complete settings file for the demo, exactly as the program
// itself writes it (format version 4, the password scrambled), so the monitor starts straight
// into a session instead of asking for its settings.
//
//   corvalink-demo-settings FOLDER MODEL ADDRESS USERNAME PASSWORD INTERVAL
//
// The file lands in FOLDER (normally the folder of the built program). An existing file is
// left alone: it may hold the user's own settings.

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// A demo must not register itself to start at log-on; everything else keeps its default.
constexpr int kAutoLoad = 0;

int Usage()
{
    std::fprintf(stderr, "usage: corvalink-demo-settings FOLDER MODEL ADDRESS USERNAME PASSWORD "
                         "INTERVAL\n");
    return 2;
}

bool ParseInterval(const std::string& text, int& seconds)
{
    if (text.empty() || text.size() > 2 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    seconds = std::atoi(text.c_str());
    return seconds >= 1 && seconds <= 60;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7)
        return Usage();
    std::string folder = argv[1];
    if (folder.empty())
        return Usage();
    if (folder.back() != '/')
        folder += '/';
    int interval = 0;
    if (!ParseInterval(argv[6], interval)) {
        std::fprintf(stderr, "corvalink-demo-settings: INTERVAL must be 1 to 60 seconds\n");
        return 2;
    }

    struct stat existing
    {
    };
    const std::string file = folder + CStringTable::Get(strings::IDS_SETTINGS_FILE) + ".ini";
    if (::stat(file.c_str(), &existing) == 0) {
        std::printf("%s exists; left as it is\n", file.c_str());
        return 0;
    }

    CSettings settings(folder);
    settings.Update({.autoLoad = kAutoLoad,
                     .timerInterval = interval,
                     .address = argv[3],
                     .model = argv[2],
                     .password = argv[5],
                     .username = argv[4]});
    if (!settings.Save()) {
        std::fprintf(stderr, "corvalink-demo-settings: writing %s failed\n", file.c_str());
        return 1;
    }
    std::printf("%s written\n", file.c_str());
    return 0;
}
