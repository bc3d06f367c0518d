/*
 * Turns the argument vector into an options struct and composes the help text. Parse walks the
 * arguments once from left to right: flags set a boolean, while options with a value point at the
 * string that the next argument then fills. Whether a configuration path was given is checked only
 * after the walk, so --help and --version excuse its absence from any position. Neither function
 * keeps state or prints: mistakes go back to the caller as text.
 */
#include "tools/exporter/ExporterCommandLine.h"

#include "tools/exporter/ExporterConfig.h"

bool CExporterCommandLine::Parse(int argc, const char* const* argv, SExporterCommandLine& options,
                                 std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Stays null for a flag; otherwise it is the field that the argument after this one is
        // copied into, so a repeated option keeps its last value.
        std::string* value = nullptr;
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--version" || option == "-V") {
            options.version = true;
        } else if (option == "--check") {
            options.check = true;
        } else if (option == "--config") {
            value = &options.configPath;
        } else if (option == "--web.listen-address" || option == "--listen") {
            value = &options.listen;
        } else if (option == "--web.config.file") {
            value = &options.webConfigPath;
        } else {
            // Options are compared whole, so "--config=a.ini" ends up here too. Fields set by
            // earlier arguments stay set when Parse fails.
            error = "unknown option " + option;
            return false;
        }
        if (value == nullptr)
            continue;
        // With "--config" as the last of two arguments, i is 1 and argc is 2, so there is nothing
        // left to take.
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        *value = argv[++i];
    }
    // An empty value, as in --config "", counts as no path.
    if (!options.help && !options.version && options.configPath.empty()) {
        error = "--config PATH is required";
        return false;
    }
    return true;
}

std::string CExporterCommandLine::Usage(const std::vector<std::string>& models)
{
    std::string modelList;
    for (const std::string& model : models)
        modelList += "  " + model + "\n";
    // The std::string around the first literal makes the following "+" a string concatenation; two
    // character pointers cannot be added.
    return std::string("Usage: corvalink-exporter --config PATH [--web.listen-address ADDR:PORT] "
                       "[--check]\n"
                       "Polls the routers of the configuration and serves their readings to "
                       "Prometheus.\n\n"
                       "  --config PATH        the configuration file (INI: [exporter] and one\n"
                       "                       [router NAME] section per router)\n"
                       "  --web.listen-address ADDR:PORT, --listen ADDR:PORT\n"
                       "                       where to serve /metrics (default ") +
           SExporterConfig::kDefaultListen +
           ", or the\n"
           "                       configuration's listen): 127.0.0.1:9860, localhost:9860,\n"
           "                       [::1]:9860, or :9860 for every address; beyond loopback\n"
           "                       only with allow_remote = yes, or TLS and basic auth\n"
           "  --web.config.file PATH\n"
           "                       TLS and basic auth (tls_server_config, basic_auth_users)\n"
           "  --check              check the configuration and exit\n"
           "  -h, --help           this text\n"
           "  -V, --version        the version\n\n"
           "Router keys: model, address (HOST or HOST:PORT, port 23 by default), username,\n"
           "password or password_file (a file of mode 0600), interval (seconds, default 10).\n"
           "Comments are whole lines starting with \";\" or \"#\".\n"
           "SIGHUP reads the configuration again.\n"
           "Exit status: 0 after SIGTERM or SIGINT, 1 when the server cannot start, 2 for a\n"
           "wrong command line or configuration.\n\n"
           "Models:\n" +
           modelList;
}
