// corvalink-menu-entry: writes the menu's desktop entry for the program installed at PROGRAM,
// by the same code as the log-on entry, so that both name the same icon and comment.
//
//   corvalink-menu-entry PROGRAM FILE

#include "resources/ResourceException.h"
#include "settings/DesktopEntry.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvalink-menu-entry PROGRAM FILE\n");
        return 2;
    }
    try {
        std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
        file << CDesktopEntry::Text(EDesktopEntryKind::Menu, argv[1], "");
        file.close();
        if (file)
            return 0;
    } catch (const CResourceException&) {
    }
    std::fprintf(stderr, "corvalink-menu-entry: writing %s failed\n", argv[2]);
    return 1;
}
