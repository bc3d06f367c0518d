// The password scramble of the settings file, both ways, on any bytes.
#include "settings/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Any stored text unscrambles to something, without reading past its end.
    static_cast<void>(CSettings::UnscramblePassword(bytes));

    // Any password comes back unchanged from its stored form.
    const std::string stored = CSettings::ScramblePassword(bytes);
    if (CSettings::UnscramblePassword(stored) != bytes)
        std::abort();
    // The stored form holds no control byte or blank, so a line of the settings file keeps it
    // whole: the reader trims white space and ends lines at line feeds.
    for (char c : stored) {
        if (static_cast<unsigned char>(c) <= 0x20)
            std::abort();
    }
    return 0;
}
