#pragma once

#include "tools/exporter/ExporterConfig.h"
#include "tools/exporter/HttpServer.h"
#include "tools/exporter/ListenAddress.h"
#include "tools/exporter/PollScheduler.h"
#include "tools/exporter/RouterMonitor.h"

#include <memory>
#include <string>
#include <vector>

class CExporterLog;

// The running exporter: one monitor per configured router, the scheduler of their ticks and the
// HTTP server that turns their statuses into metrics.
class CExporter
{
public:
    CExporter(const SExporterConfig& config, const CListenAddress& listen, CExporterLog& log);
    ~CExporter();
    CExporter(const CExporter&) = delete;
    CExporter& operator=(const CExporter&) = delete;

    // Starts serving and watching; false with the reason in `error` when the server cannot
    // listen (nothing is left running then).
    bool Start(std::string& error);
    // Stops serving, ends every session and waits for their threads.
    void Stop();

    std::uint16_t Port() const { return server.Port(); }
    std::string RenderMetrics() const;
    // The monitors, in the order of the configuration (tests shorten their waits).
    const std::vector<std::unique_ptr<CRouterMonitor>>& Monitors() const { return monitors; }

    // The server's limits for this address and router count: a per-address limit beyond
    // loopback, and no more connections than the process may open descriptors for (the soft
    // limit is raised towards the hard one first).
    static SHttpLimits LimitsFor(const CListenAddress& listen, std::size_t routers);

private:
    const CListenAddress listen;
    CExporterLog& log;
    CPollScheduler scheduler;
    std::vector<std::unique_ptr<CRouterMonitor>> monitors;
    CHttpServer server;
    bool started = false;
};
