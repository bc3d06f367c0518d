#pragma once

#include "tools/exporter/ExporterConfig.h"
#include "tools/exporter/HttpServer.h"
#include "tools/exporter/ListenAddress.h"
#include "tools/exporter/PollScheduler.h"
#include "tools/exporter/RouterMonitor.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CExporterLog;
class CFiberLoop;

// The running exporter: one monitor per configured router, the scheduler of their ticks and the
// HTTP server that turns their statuses into metrics.
class CExporter
{
public:
    CExporter(const SExporterConfig& config, const CListenAddress& listen, CExporterLog& log);
    ~CExporter();
    CExporter(const CExporter&) = delete;
    CExporter& operator=(const CExporter&) = delete;

    // TLS and basic auth, before Start.
    void SetWebConfig(const SWebConfig& web);
    // Starts serving and watching; false with the reason in `error` when the server cannot
    // listen (nothing is left running then).
    bool Start(std::string& error);
    // Stops serving, ends every session and waits for their threads.
    void Stop();
    // Applies a configuration read again: routers added start, routers removed stop, routers
    // whose section changed start again; the others keep their sessions and counters. One log
    // line says what changed. The server's own settings take effect at the next start.
    // With `web` (the web configuration read again) its users take effect at once and a new
    // certificate restarts the server on its socket; a web configuration that the listen
    // address could not keep (beyond loopback without TLS and auth nor allow_remote), or that
    // the TLS library refuses, is refused with the whole reload: false, with the reason in
    // `error`, and nothing is changed.
    bool Reload(const SExporterConfig& config, const SWebConfig* web, std::string& error);

    // The log line's start for a configuration that was refused and its mistake.
    static constexpr const char* kReloadRefused =
        "configuration not reloaded, the running one is kept: ";

    std::uint16_t Port() const { return server.Port(); }
    // The page of GET /metrics, appended to `page`.
    void RenderMetrics(std::string& page) const;
    // New readings from every router that is logged in; `ready` once they are all in, or
    // when `bound` has passed.
    void TakeFreshReadings(std::chrono::milliseconds bound, std::function<void()> ready);
    // The monitors, in the order of the configuration (tests shorten their waits).
    const std::vector<std::unique_ptr<CRouterMonitor>>& Monitors() const { return monitors; }

    // The server's limits for this address and router count: a per-address limit beyond
    // loopback, and no more connections than the process may open descriptors for (the soft
    // limit is raised towards the hard one first).
    static SHttpLimits LimitsFor(const CListenAddress& listen, std::size_t routers);

private:
    std::unique_ptr<CRouterMonitor> MakeMonitor(const SRouterConfig& router);

    const CListenAddress listen;
    CExporterLog& log;
    // The loop whose fibers run the sessions and their ticks (one for every exporter of the
    // process); made first and gone last.
    const std::shared_ptr<CFiberLoop> loop;
    SExporterConfig running;
    SWebConfig runningWeb;
    // allow_remote as the exporter started with it, which chose the listen address.
    const bool startedAllowRemote;
    CPollScheduler scheduler;
    // Changed by Reload on the main thread while the server's thread renders from it.
    mutable std::mutex monitorsLock;
    std::vector<std::unique_ptr<CRouterMonitor>> monitors;
    CHttpServer server;
    bool started = false;
};
