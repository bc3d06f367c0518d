// corvalink-exporter: polls routers with the session core and serves their readings to
// Prometheus over HTTP.
#include "core/RouterModels.h"
#include "tools/exporter/ConfigError.h"
#include "tools/exporter/ConfigReader.h"
#include "tools/exporter/Exporter.h"
#include "tools/exporter/ExporterCommandLine.h"
#include "tools/exporter/ExporterLog.h"
#include "tools/exporter/WebConfig.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <malloc.h>
#include <pthread.h>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitCannotServe = 1;
constexpr int kExitUsage = 2;
// Blocks of this size and more come from the system and go back to it when freed.
constexpr int kLargeAllocationBytes = 128 * 1024;

std::vector<std::string> ModelNames()
{
    std::vector<std::string> names;
    CRouterModels().GetModelNames(names);
    return names;
}

// The listen address: the command line's, else the configuration's; beyond loopback only when
// the configuration allows it, or with TLS and basic auth both configured.
bool ChooseListen(const SExporterCommandLine& options, const SExporterConfig& config,
                  const SWebConfig& web, CListenAddress& listen, std::string& error)
{
    const std::string text = options.listen.empty() ? config.listen : options.listen;
    if (!CListenAddress::Parse(text, listen)) {
        error = std::string("--web.listen-address wants ") + CListenAddress::kForms + ", got \"" +
                text + "\"";
        return false;
    }
    if (!listen.IsLoopback() && !config.allowRemote && !(web.Tls() && web.Auth())) {
        error = "--web.listen-address " + text +
                " reaches beyond this machine; the configuration must say allow_remote = yes "
                "(or --web.config.file give TLS and basic auth)";
        return false;
    }
    return true;
}

// Blocks the signals the main thread waits for in every thread, so that only its sigwait
// sees them: the end signals, and SIGHUP for a reload.
sigset_t BlockWatchedSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// SIGHUP: the files read again and applied, or refused with the mistake while the running
// configuration stays; the web configuration and the routers' go together or not at all.
void Reload(const SExporterCommandLine& options, CExporter& exporter, CExporterLog& log)
{
    std::string error;
    try {
        const SExporterConfig config = CConfigReader::Load(options.configPath);
        if (options.webConfigPath.empty()) {
            exporter.Reload(config, nullptr, error);
        } else {
            const SWebConfig web = SWebConfig::Load(options.webConfigPath);
            if (!exporter.Reload(config, &web, error))
                log.Write(std::string(CExporter::kReloadRefused) + options.webConfigPath + ": " +
                          error);
        }
    } catch (const CConfigError& failure) {
        log.Write(std::string(CExporter::kReloadRefused) + failure.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    SExporterCommandLine options;
    std::string error;
    if (!CExporterCommandLine::Parse(argc, argv, options, error)) {
        std::cerr << "corvalink-exporter: " << error << "\n"
                  << CExporterCommandLine::Usage(ModelNames());
        return kExitUsage;
    }
    if (options.help) {
        std::cout << CExporterCommandLine::Usage(ModelNames());
        return kExitOk;
    }
    if (options.version) {
        std::cout << "corvalink-exporter " << CORVALINK_VERSION << "\n";
        return kExitOk;
    }

    SExporterConfig config;
    SWebConfig web;
    CListenAddress listen;
    try {
        config = CConfigReader::Load(options.configPath);
        if (!options.webConfigPath.empty())
            web = SWebConfig::Load(options.webConfigPath);
    } catch (const CConfigError& failure) {
        std::cerr << "corvalink-exporter: " << failure.what() << "\n";
        return kExitUsage;
    }
    if (!ChooseListen(options, config, web, listen, error)) {
        std::cerr << "corvalink-exporter: " << error << "\n";
        return kExitUsage;
    }
    if (options.check) {
        std::cout << options.configPath << ": " << config.routers.size()
                  << (config.routers.size() == 1 ? " router" : " routers") << ", listening on "
                  << listen.Host() << ":" << listen.Port() << (web.Tls() ? " with TLS" : "")
                  << (web.Auth() ? " and basic auth" : "") << "\n";
        return kExitOk;
    }

    // The page of many routers is megabytes, made afresh at each scrape: with the threshold
    // fixed (glibc would raise it after the first such block is freed) it goes back to the
    // system after each answer instead of staying in the exporter's memory.
    mallopt(M_MMAP_THRESHOLD, kLargeAllocationBytes);
    // A reader of the log that has gone must not end the exporter; sockets send with
    // MSG_NOSIGNAL already.
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t watched = BlockWatchedSignals();
    CExporterLog log;
    CExporter exporter(config, listen, log);
    exporter.SetWebConfig(web);
    if (!exporter.Start(error)) {
        log.Write(error);
        return kExitCannotServe;
    }
    for (;;) {
        int received = 0;
        sigwait(&watched, &received);
        if (received != SIGHUP)
            break;
        Reload(options, exporter, log);
    }
    exporter.Stop();
    return kExitOk;
}
