#include "tools/exporter/ExporterCommandLine.h"

#include "tools/exporter/ExporterConfig.h"

bool CExporterCommandLine::Parse(int argc, const char* const* argv, SExporterCommandLine& options,
                                 std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        std::string* value = nullptr;
        if (option == "--help") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else if (option == "--check") {
            options.check = true;
        } else if (option == "--config") {
            value = &options.configPath;
        } else if (option == "--listen") {
            value = &options.listen;
        } else {
            error = "unknown option " + option;
            return false;
        }
        if (value == nullptr)
            continue;
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        *value = argv[++i];
    }
    if (!options.help && !options.version && options.configPath.empty()) {
        error = "--config PATH is required";
        return false;
    }
    return true;
}

std::string CExporterCommandLine::Usage()
{
    return std::string("Usage: corvalink-exporter --config PATH [--listen ADDR:PORT] [--check]\n"
                       "Polls the routers of the configuration and serves their readings to "
                       "Prometheus.\n\n"
                       "  --config PATH        the configuration file (INI: [exporter] and one\n"
                       "                       [router NAME] section per router)\n"
                       "  --listen ADDR:PORT   where to serve /metrics (default ") +
           SExporterConfig::kDefaultListen +
           ", or the\n"
           "                       configuration's listen); beyond loopback only with\n"
           "                       allow_remote = yes in the configuration\n"
           "  --check              check the configuration and exit\n"
           "  --help               this text\n"
           "  --version            the version\n\n"
           "Router keys: model, address (HOST or HOST:PORT, port 23 by default), username,\n"
           "password or password_file (a file of mode 0600), interval (seconds, default 10).\n"
           "Exit status: 0 after SIGTERM or SIGINT, 1 when the server cannot start, 2 for a\n"
           "wrong command line or configuration.\n";
}
