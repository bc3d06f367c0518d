/*
 * Selects a German locale with a decimal comma, compiling it into the folder if the first try
 * fails.
 */
#include "tests/support/DecimalCommaLocale.h"

#include <cstdlib>
#include <string>

bool SelectDecimalCommaLocale(const CTempDir& folder, int category)
{
    auto select = [category] {
        // The decimal point follows LC_NUMERIC, so `category` has to cover it.
        return std::setlocale(category, "de_DE.UTF-8") != nullptr &&
               *std::localeconv()->decimal_point == ',';
    };
    if (select())
        return true;
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + folder.File("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    // glibc reads LOCPATH during setlocale, so only the retry needs it set.
    setenv("LOCPATH", folder.Path().c_str(), 1);
    const bool selected = select();
    unsetenv("LOCPATH");
    return selected;
}
