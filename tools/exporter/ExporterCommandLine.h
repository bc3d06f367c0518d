#pragma once

#include <string>

// What the exporter was asked to do on its command line.
struct SExporterCommandLine
{
    std::string configPath;
    std::string listen; // empty: the configuration's
    bool help = false;
    bool version = false;
    bool check = false;
};

// Reads the options: --config PATH, --listen ADDR:PORT, --check, --help, --version.
class CExporterCommandLine
{
public:
    // False with the reason in `error` for an unknown option, a missing value or no --config
    // (unless --help or --version was asked for).
    static bool Parse(int argc, const char* const* argv, SExporterCommandLine& options,
                      std::string& error);
    static std::string Usage();
};
