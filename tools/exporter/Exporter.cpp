/*
 * Runs one monitor per configured router together with the HTTP server that publishes their
 * readings. Start opens the server and then the sessions; Stop ends the server, the scheduler and
 * the sessions in that order. The server calls back into TakeFreshReadings to ask the routers for
 * new readings and into RenderMetrics to build the page. Reload compares a new configuration with
 * the running one by router name, keeps the monitors whose settings are equal and replaces the
 * others. All exporters in the process share one fiber loop.
 */
#include "tools/exporter/Exporter.h"

#include "platform/FiberLoop.h"
#include "platform/MessageThread.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tools/exporter/ExporterLog.h"
#include "tools/exporter/MetricsExposition.h"
#include "tools/exporter/SelfMetrics.h"

#include <algorithm>
#include <atomic>
#include <sys/resource.h>

namespace {

// Descriptors kept back for the server, the loop and the rest; each router takes its socket
// (its session's wake-ups are signals of the fiber loop).
constexpr rlim_t kReservedDescriptors = 64;
constexpr rlim_t kDescriptorsPerRouter = 1;

// The sessions of every exporter of the process run as fibers of one loop, which lives while
// one of them runs; the session threads' code waits through it unchanged.
std::mutex sharedLoopLock;
// Weak, so that this variable does not keep the loop alive; the exporters' own pointers do.
std::weak_ptr<CFiberLoop> sharedLoop;
CFiberLoop* sharedLoopInUse = nullptr;

// Returns the running loop or starts a new one, and gives null if that fails. The lock is held
// throughout, so two exporters created at once cannot each start a loop.
std::shared_ptr<CFiberLoop> AcquireLoop()
{
    std::lock_guard<std::mutex> guard(sharedLoopLock);
    if (auto loop = sharedLoop.lock())
        return loop;
    auto made = std::make_unique<CFiberLoop>();
    if (!made->Start())
        return nullptr; // the sessions get threads of their own
    // Between the last pointer's release and this function taking the lock, another exporter may
    // already have installed a new loop. The comparison keeps that one in place; only the ended
    // loop's own registration is withdrawn.
    std::shared_ptr<CFiberLoop> loop(made.release(), [](CFiberLoop* ended) {
        {
            std::lock_guard<std::mutex> held(sharedLoopLock);
            if (sharedLoopInUse == ended) {
                CMessageThread::RunOn(nullptr);
                sharedLoopInUse = nullptr;
            }
        }
        delete ended; // every session begun on it has ended: it stops at once
    });
    sharedLoop = loop;
    sharedLoopInUse = loop.get();
    CMessageThread::RunOn(loop.get());
    return loop;
}

// Everything a session is made from; the section's line is not.
bool SameRouter(const SRouterConfig& a, const SRouterConfig& b)
{
    // A new setting that affects the session has to be added here, or Reload would keep the old
    // session when only that setting changes.
    return a.name == b.name && a.model == b.model && a.address == b.address &&
           a.username == b.username && a.password == b.password &&
           a.intervalSeconds == b.intervalSeconds;
}

// The pointer leads into `config` and lives only as long as its router list. Reload also uses
// these pointers as positions when it sorts.
const SRouterConfig* FindRouter(const SExporterConfig& config, const std::string& name)
{
    for (const SRouterConfig& router : config.routers) {
        if (router.name == name)
            return &router;
    }
    return nullptr;
}

// "added a, b", or empty when `names` is.
std::string Named(const char* what, const std::vector<std::string>& names)
{
    if (names.empty())
        return std::string();
    // Named("added", {"a", "b"}) gives "added 2 (a, b), "; the trailing comma is there because the
    // count of unchanged routers always follows.
    std::string text = std::string(what) + " " + std::to_string(names.size()) + " (";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    return text + "), ";
}

} // namespace

CExporter::CExporter(const SExporterConfig& config, const CListenAddress& listen, CExporterLog& log)
    : listen(listen), log(log), loop(AcquireLoop()), running(config),
      startedAllowRemote(config.allowRemote), scheduler(loop.get()),
      server(CHttpServer::PageSource([this](std::string& page) { RenderMetrics(page); }),
             LimitsFor(listen, config.routers.size()),
             [this](std::chrono::milliseconds bound, std::function<void()> ready) {
                 TakeFreshReadings(bound, std::move(ready));
             })
{
    // The monitors are only made here; their sessions begin in Start.
    for (const SRouterConfig& router : config.routers)
        monitors.push_back(MakeMonitor(router));
}

std::unique_ptr<CRouterMonitor> CExporter::MakeMonitor(const SRouterConfig& router)
{
    return std::make_unique<CRouterMonitor>(router, scheduler, log);
}

void CExporter::SetWebConfig(const SWebConfig& web)
{
    // Kept so that Reload can tell whether a later web configuration differs.
    runningWeb = web;
    server.SetWebConfig(web);
}

// The web part comes first because only it can be refused: on false, `error` says why and no
// router has been touched. A null `web` leaves the web configuration as it is.
bool CExporter::Reload(const SExporterConfig& config, const SWebConfig* web, std::string& error)
{
    std::string webPart;
    if (web != nullptr) {
        // Judged by the allow_remote of the start, not by the one in the new configuration, since
        // that takes effect only at the next start. Both TLS and basic auth are needed; one alone
        // is refused.
        if (!listen.IsLoopback() && !startedAllowRemote && !(web->Tls() && web->Auth())) {
            error = "the web configuration lacks TLS or basic auth, which listening on " +
                    listen.Host() + " beyond this machine takes without allow_remote";
            return false;
        }
        const bool same = web->certificatePem == runningWeb.certificatePem &&
                          web->keyPem == runningWeb.keyPem && web->users == runningWeb.users;
        if (!same && !server.Reconfigure(*web, error))
            return false;
        webPart = same ? "; web configuration unchanged"
                       : std::string("; web configuration reloaded: ") +
                             (web->Tls() ? "TLS" : "no TLS") + ", " +
                             (web->Auth() ? std::to_string(web->users.size()) +
                                                (web->users.size() == 1 ? " user" : " users")
                                          : std::string("no basic auth"));
        runningWeb = *web;
    }
    std::vector<std::string> added, removed, changed;
    std::vector<std::unique_ptr<CRouterMonitor>> next, gone;
    std::size_t kept = 0;
    {
        std::lock_guard<std::mutex> guard(monitorsLock);
        for (auto& monitor : monitors) {
            const SRouterConfig* now = FindRouter(config, monitor->Config().name);
            if (now == nullptr)
                removed.push_back(monitor->Config().name);
            else if (!SameRouter(*now, monitor->Config()))
                changed.push_back(monitor->Config().name);
            (now == nullptr || !SameRouter(*now, monitor->Config()) ? gone : next)
                .push_back(std::move(monitor));
        }
        kept = next.size();
    }
    // Sessions end outside the lock, so that a scrape meanwhile is answered.
    for (auto& monitor : gone)
        monitor->StopMonitoring();
    gone.clear();
    std::vector<CRouterMonitor*> fresh;
    for (const SRouterConfig& router : config.routers) {
        // Comparing names is enough, as a router with changed settings is no longer in `next` and
        // so gets a new monitor below.
        const bool keep = std::any_of(next.begin(), next.end(), [&](const auto& monitor) {
            return monitor->Config().name == router.name;
        });
        if (keep)
            continue;
        // `running` is still the previous configuration here. A name found in it belongs to a
        // changed router, which is already listed as such.
        if (FindRouter(running, router.name) == nullptr)
            added.push_back(router.name);
        next.push_back(MakeMonitor(router));
        // The plain pointers stay valid through the sort and the move below, which move the owning
        // pointers and not the monitors.
        fresh.push_back(next.back().get());
    }
    // The configuration's order, as the metrics list the routers.
    std::stable_sort(next.begin(), next.end(), [&](const auto& a, const auto& b) {
        // Both pointers lead into the same list, so the lower address is the earlier section.
        // Neither is null, since every monitor in `next` has its name in `config`.
        return FindRouter(config, a->Config().name) < FindRouter(config, b->Config().name);
    });
    {
        std::lock_guard<std::mutex> guard(monitorsLock);
        monitors = std::move(next);
    }
    // Before Start the new monitors stay idle; Start then begins all of them.
    if (started) {
        for (CRouterMonitor* monitor : fresh)
            monitor->StartMonitoring();
    }
    std::string line = "configuration reloaded: " + Named("added", added) +
                       Named("removed", removed) + Named("changed", changed) +
                       std::to_string(kept) + " unchanged";
    if (config.listen != running.listen || config.allowRemote != running.allowRemote)
        line += "; listen and allow_remote take effect at the next start";
    running = config;
    log.Write(line + webPart);
    return true;
}

CExporter::~CExporter()
{
    Stop();
}

bool CExporter::Start(std::string& error)
{
    // The server goes first, so if it cannot listen, no session has been started and nothing needs
    // undoing.
    if (!server.Start(listen, error))
        return false;
    started = true;
    log.Write(CStringTable::Get(strings::IDS_EXPORTER_LISTENING) +
              (server.Tls() ? " https://" : " http://") + listen.Host() + ":" +
              std::to_string(server.Port()) + "/");
    std::lock_guard<std::mutex> guard(monitorsLock);
    for (const auto& monitor : monitors)
        monitor->StartMonitoring();
    return true;
}

void CExporter::Stop()
{
    // Makes a second call harmless, as when the destructor runs after an explicit Stop.
    if (!started)
        return;
    started = false;
    log.Write(CStringTable::Get(strings::IDS_EXPORTER_STOPPING));
    server.Stop();
    // No tick or reconnection starts once the scheduler has halted; the sessions still call
    // its Cancel while they end, which then does nothing.
    scheduler.Halt();
    {
        std::lock_guard<std::mutex> guard(monitorsLock);
        for (const auto& monitor : monitors)
            monitor->StopMonitoring();
    }
}

void CExporter::RenderMetrics(std::string& page) const
{
    // The statuses are collected under the lock, and the page is formatted from them after it is
    // released.
    std::vector<SRouterStatus> statuses;
    {
        std::lock_guard<std::mutex> guard(monitorsLock);
        statuses.reserve(monitors.size());
        for (const auto& monitor : monitors)
            statuses.push_back(monitor->GetStatus());
    }
    CMetricsExposition::Render(statuses, page);
    page += CSelfMetrics::Render();
}

void CExporter::TakeFreshReadings(std::chrono::milliseconds bound, std::function<void()> ready)
{
    // Told once: by the last router's readings or by the bound, whichever comes first.
    struct SRound
    {
        std::function<void()> ready;
        std::atomic<std::size_t> outstanding{0};
        std::atomic<bool> told{false};
        void Tell()
        {
            // The exchange lets exactly one caller through, even if the last reading and the bound
            // arrive together.
            if (!told.exchange(true))
                ready();
        }
    };
    auto round = std::make_shared<SRound>();
    round->ready = std::move(ready);
    std::lock_guard<std::mutex> guard(monitorsLock);
    // One more than the routers, for this loop itself: no router's answer ends the round
    // before every router has been asked.
    round->outstanding = monitors.size() + 1;
    const auto answered = [round] {
        if (--round->outstanding == 0)
            round->Tell();
    };
    for (const auto& monitor : monitors)
        monitor->RequestFreshReadings(answered);
    if (scheduler.Once(bound, [round] { round->Tell(); }) == 0)
        round->Tell(); // stopping: nothing will come
    answered();
}

// Raises the process's soft descriptor limit as far as needed and allowed, then lowers the
// connection limit if that is not enough. With 10 routers the reserve is 64 + 10 = 74.
SHttpLimits CExporter::LimitsFor(const CListenAddress& listen, std::size_t routers)
{
    SHttpLimits limits;
    if (!listen.IsLoopback())
        limits.maxPerAddress = CHttpServer::kMaxPerRemoteAddress;
    const rlim_t reserve =
        kReservedDescriptors + kDescriptorsPerRouter * static_cast<rlim_t>(routers);
    const rlim_t wanted = limits.maxConnections + reserve;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return limits;
    if (files.rlim_cur < wanted) {
        files.rlim_cur = std::min(wanted, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
        // Read again because setrlimit may have failed; what counts is the limit now in force.
        getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < wanted)
        limits.maxConnections = static_cast<unsigned>(
            files.rlim_cur > reserve * 2 ? files.rlim_cur - reserve : files.rlim_cur / 2);
    return limits;
}
