#pragma once

#include <string>
#include <vector>

// What the exporter was asked to do on its command line.
struct SExporterCommandLine
{
    std::string configPath;
    std::string listen;        // empty: the configuration's
    std::string webConfigPath; // empty: plain HTTP without auth
    bool help = false;
    bool version = false;
    bool check = false;
};

// Reads the options: --config PATH, --web.listen-address (or --listen) ADDR:PORT,
// --web.config.file PATH, --check, -h/--help, -V/--version.
class CExporterCommandLine
{
public:
    // False with the reason in `error` for an unknown option, a missing value or no --config
    // (unless --help or --version was asked for).
    static bool Parse(int argc, const char* const* argv, SExporterCommandLine& options,
                      std::string& error);
    // The text of --help, with the model names a router section may give.
    static std::string Usage(const std::vector<std::string>& models);
};
