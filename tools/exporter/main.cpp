// corvalink-exporter: polls routers with the session core and serves their readings to
// Prometheus over HTTP.
#include "tools/exporter/ConfigError.h"
#include "tools/exporter/ConfigReader.h"
#include "tools/exporter/Exporter.h"
#include "tools/exporter/ExporterCommandLine.h"
#include "tools/exporter/ExporterLog.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitCannotServe = 1;
constexpr int kExitUsage = 2;

// The listen address: the command line's, else the configuration's; beyond loopback only when
// the configuration allows it.
bool ChooseListen(const SExporterCommandLine& options, const SExporterConfig& config,
                  CListenAddress& listen, std::string& error)
{
    const std::string text = options.listen.empty() ? config.listen : options.listen;
    if (!CListenAddress::Parse(text, listen)) {
        error = "--listen wants ADDRESS:PORT (an IPv4 address), got \"" + text + "\"";
        return false;
    }
    if (!listen.IsLoopback() && !config.allowRemote) {
        error = "--listen " + text +
                " reaches beyond this machine; the configuration must say allow_remote = yes";
        return false;
    }
    return true;
}

// Blocks the end signals in every thread, so that only the main thread's sigwait sees them.
sigset_t BlockEndSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

} // namespace

int main(int argc, char** argv)
{
    SExporterCommandLine options;
    std::string error;
    if (!CExporterCommandLine::Parse(argc, argv, options, error)) {
        std::cerr << "corvalink-exporter: " << error << "\n" << CExporterCommandLine::Usage();
        return kExitUsage;
    }
    if (options.help) {
        std::cout << CExporterCommandLine::Usage();
        return kExitOk;
    }
    if (options.version) {
        std::cout << "corvalink-exporter " << CORVALINK_VERSION << "\n";
        return kExitOk;
    }

    SExporterConfig config;
    CListenAddress listen;
    try {
        config = CConfigReader::Load(options.configPath);
    } catch (const CConfigError& failure) {
        std::cerr << "corvalink-exporter: " << failure.what() << "\n";
        return kExitUsage;
    }
    if (!ChooseListen(options, config, listen, error)) {
        std::cerr << "corvalink-exporter: " << error << "\n";
        return kExitUsage;
    }
    if (options.check) {
        std::cout << options.configPath << ": " << config.routers.size()
                  << (config.routers.size() == 1 ? " router" : " routers") << ", listening on "
                  << listen.Host() << ":" << listen.Port() << "\n";
        return kExitOk;
    }

    // A reader of the log that has gone must not end the exporter; sockets send with
    // MSG_NOSIGNAL already.
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t endSignals = BlockEndSignals();
    CExporterLog log;
    CExporter exporter(config, listen, log);
    if (!exporter.Start(error)) {
        log.Write(error);
        return kExitCannotServe;
    }
    int received = 0;
    sigwait(&endSignals, &received);
    exporter.Stop();
    return kExitOk;
}
