/*
 * Runs one monitor per configured router next to an HTTP server. The monitors share a scheduler,
 * and each scrape calls back into RenderMetrics on the server's thread, which collects their
 * statuses and formats them as text. Start opens the server before it starts the monitors; Stop
 * closes the server first, then the scheduler, then the sessions.
 */
#include "tools/exporter/Exporter.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tools/exporter/ExporterLog.h"
#include "tools/exporter/MetricsExposition.h"

#include <algorithm>
#include <sys/resource.h>

namespace {

// Descriptors kept back for the routers' sockets, the threads' wake-ups and the rest.
constexpr rlim_t kReservedDescriptors = 64;

} // namespace

CExporter::CExporter(const SExporterConfig& config, const CListenAddress& listen, CExporterLog& log)
    : listen(listen), log(log),
      server([this] { return RenderMetrics(); }, LimitsFor(listen, config.routers.size()))
{
    for (const SRouterConfig& router : config.routers)
        monitors.push_back(std::make_unique<CRouterMonitor>(router, scheduler, log));
}

CExporter::~CExporter()
{
    Stop();
}

bool CExporter::Start(std::string& error)
{
    // Binding comes first, so a port that cannot be had returns before a router session exists.
    if (!server.Start(listen, error))
        return false;
    started = true;
    log.Write(CStringTable::Get(strings::IDS_EXPORTER_LISTENING) + " http://" + listen.Host() +
              ":" + std::to_string(server.Port()) + "/");
    for (const auto& monitor : monitors)
        monitor->StartMonitoring();
    return true;
}

void CExporter::Stop()
{
    // Also reached from the destructor, so a second call, or one after a failed Start, does
    // nothing.
    if (!started)
        return;
    started = false;
    log.Write(CStringTable::Get(strings::IDS_EXPORTER_STOPPING));
    server.Stop();
    // No tick or reconnection starts once the scheduler has halted; the sessions still call
    // its Cancel while they end, which then does nothing.
    scheduler.Halt();
    for (const auto& monitor : monitors)
        monitor->StopMonitoring();
}

std::string CExporter::RenderMetrics() const
{
    std::vector<SRouterStatus> statuses;
    statuses.reserve(monitors.size());
    for (const auto& monitor : monitors)
        statuses.push_back(monitor->GetStatus());
    return CMetricsExposition::Render(statuses);
}

SHttpLimits CExporter::LimitsFor(const CListenAddress& listen, std::size_t routers)
{
    SHttpLimits limits;
    if (!listen.IsLoopback())
        limits.maxPerAddress = CHttpServer::kMaxPerRemoteAddress;
    // Two descriptors per router on top of the fixed reserve: 3 routers give 64 + 6 = 70, so 2048
    // connections want 2118.
    const rlim_t reserve = kReservedDescriptors + 2 * static_cast<rlim_t>(routers);
    const rlim_t wanted = limits.maxConnections + reserve;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return limits;
    if (files.rlim_cur < wanted) {
        files.rlim_cur = std::min(wanted, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
        // Read again because the raise may have been refused; the limit in force decides.
        getrlimit(RLIMIT_NOFILE, &files);
    }
    // With 1024 files and a reserve of 70, 954 connections remain. With 100 files, not above 140,
    // half are used: 50. That also keeps the unsigned subtraction from wrapping.
    if (files.rlim_cur < wanted)
        limits.maxConnections = static_cast<unsigned>(
            files.rlim_cur > reserve * 2 ? files.rlim_cur - reserve : files.rlim_cur / 2);
    return limits;
}
