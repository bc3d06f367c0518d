/*
 * Serves the metrics page and a small index page over HTTP or HTTPS through libmicrohttpd, which
 * calls back on its own thread, while a watchdog thread shuts down connections that take too long.
 * A request passes the authorisation check, may be suspended until fresh readings are in, and is
 * then answered from the page source into a reused buffer. connectionsLock guards the open
 * connections and the waiting scrapes, spareLock the spare buffer and authLock the users. Once the
 * server runs, new web settings go through Reconfigure, which restarts the daemon on the same
 * socket when the certificate or key differs.
 */
#include "tools/exporter/HttpServer.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tools/exporter/MetricsExposition.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <microhttpd.h>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kPlainType = "text/plain; charset=utf-8";
constexpr const char* kNotFound = "Not Found\n";

constexpr const char* kRealm = "corvalink-exporter";
constexpr const char* kUnauthorised = "Unauthorized\n";
constexpr const char* kScrapeTimeoutHeader = "X-Prometheus-Scrape-Timeout-Seconds";

using WaitingScrape = std::shared_ptr<CHttpServer::SWaitingScrape>;

// libmicrohttpd's request callback: every request is answered on its first call, before any
// body is read, so a body never takes memory; a scrape that waits for fresh readings is
// answered on the call after it is let go again.
MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url, const char* method,
                     const char*, const char*, size_t*, void** context)
{
    auto* server = static_cast<CHttpServer*>(self);
    // A scrape let go after its fresh readings was authorised at its first call.
    if (*context == nullptr && !server->Authorised(connection)) {
        // The text is a constant that outlives every response, so the library may use it in place
        // without copying or freeing it.
        MHD_Response* refusal = MHD_create_response_from_buffer(
            std::strlen(kUnauthorised), const_cast<char*>(kUnauthorised), MHD_RESPMEM_PERSISTENT);
        if (refusal == nullptr)
            return MHD_NO;
        MHD_add_response_header(refusal, MHD_HTTP_HEADER_CONTENT_TYPE, kPlainType);
        const MHD_Result queued = MHD_queue_basic_auth_fail_response(connection, kRealm, refusal);
        MHD_destroy_response(refusal);
        return queued;
    }
    const bool metrics =
        std::strcmp(url, "/metrics") == 0 && std::strcmp(method, MHD_HTTP_METHOD_GET) == 0;
    // The context is null on the first call and keeps the scrape afterwards, so a resumed request
    // skips both the authorisation and a second wait.
    if (metrics && *context == nullptr) {
        // This heap handle belongs to the request, whether or not it is held, and
        // OnRequestCompleted deletes it.
        auto* scrape = new WaitingScrape(
            std::make_shared<CHttpServer::SWaitingScrape>(CHttpServer::SWaitingScrape{connection}));
        *context = scrape;
        // Returning without a queued response is right only because the connection is suspended by
        // then; when it is not held, the request is answered below at once.
        if (server->HoldForFreshReadings(connection, *scrape))
            return MHD_YES;
    }
    // The body is handed over, not copied (the page of many routers is megabytes); once sent,
    // its buffer serves the next page.
    struct SSent
    {
        CHttpServer* server;
        CHttpServer::SReply reply;
    };
    // The library reads the body after this function has returned, so the reply lives on the heap
    // until the free callback runs.
    auto* sent = new (std::nothrow) SSent{server, server->Answer(method, url)};
    if (sent == nullptr)
        return MHD_NO; // no memory: libmicrohttpd closes the connection
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        sent->reply.body.size(), sent->reply.body.data(),
        [](void* done) {
            auto* finished = static_cast<SSent*>(done);
            finished->server->Recycle(std::move(finished->reply.body));
            delete finished;
        },
        sent);
    // Without a response there is nothing to run the free callback, so the reply is deleted by
    // hand.
    if (response == nullptr) {
        delete sent;
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, sent->reply.contentType);
    const MHD_Result queued = MHD_queue_response(connection, sent->reply.status, response);
    // This drops only the reference held here; a queued response keeps its own until it is sent.
    // If queueing failed, this is the last one and the callback frees `sent`, which must not be
    // used from here on.
    MHD_destroy_response(response);
    return queued;
}

void OnConnectionNotice(void* self, MHD_Connection* connection, void**,
                        MHD_ConnectionNotificationCode code)
{
    auto* server = static_cast<CHttpServer*>(self);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info != nullptr)
            server->OnConnectionOpened(connection, info->connect_fd);
    } else {
        server->OnConnectionClosed(connection);
    }
}

void OnRequestCompleted(void* self, MHD_Connection* connection, void** context,
                        MHD_RequestTerminationCode)
{
    // The context is still null for requests that were no scrape or were refused, and deleting
    // null does nothing.
    delete static_cast<WaitingScrape*>(*context);
    *context = nullptr;
    static_cast<CHttpServer*>(self)->OnRequestDone(connection);
}

// Half the scrape's time for the readings, the rest for the answer; never past the request's
// own bound.
std::chrono::milliseconds FreshBound(const char* header, std::chrono::milliseconds requestTimeout)
{
    char* end = nullptr;
    const double seconds = std::strtod(header, &end);
    // Written as a negation so that NaN is turned away along with zero and negative numbers; `end
    // == header` means that no number was found. Zero tells the caller not to wait.
    if (end == header || !(seconds > 0))
        return std::chrono::milliseconds::zero();
    // A header of "10" gives 10 * 500 = 5000 ms; with a request timeout of 8 s the cap is 4000 ms,
    // and that is used. A tiny "0.001" truncates to 0 and so means no wait.
    const auto half = std::chrono::milliseconds(static_cast<long long>(seconds * 500.0));
    return std::min(half, requestTimeout / 2);
}

// How often the watchdog looks: a request is cut off at most a quarter of its time late.
std::chrono::milliseconds WatchPeriod(std::chrono::milliseconds timeout)
{
    // A timeout of 10 s gives a look every 2.5 s. Below 4 ms the division gives 0, and the floor
    // of 1 ms keeps the watchdog from spinning.
    return std::max(timeout / 4, std::chrono::milliseconds(1));
}

} // namespace

// Wraps a source that returns its text as one that fills a buffer, so that Answer deals with a
// single kind.
CHttpServer::CHttpServer(MetricsSource metrics, const SHttpLimits& limits, FreshReadings fresh)
    : CHttpServer([metrics = std::move(metrics)](std::string& text) { text = metrics(); }, limits,
                  std::move(fresh))
{
}

CHttpServer::CHttpServer(PageSource page, const SHttpLimits& limits, FreshReadings fresh)
    : page(std::move(page)), limits(limits), fresh(std::move(fresh))
{
}

void CHttpServer::Recycle(std::string&& body)
{
    std::lock_guard<std::mutex> guard(spareLock);
    // Only the larger buffer is kept; a smaller body stays with the caller and is freed with its
    // reply.
    if (body.capacity() > spare.capacity())
        spare = std::move(body);
}

void CHttpServer::SetWebConfig(const SWebConfig& config)
{
    web = config;
    // The lock covers `auth` alone, which the server's thread reads for each new request. A check
    // already under way keeps the old users alive through its own shared pointer.
    std::lock_guard<std::mutex> guard(authLock);
    auth = config.Auth() ? std::make_shared<CBasicAuth>(config.users) : nullptr;
}

bool CHttpServer::Reconfigure(const SWebConfig& config, std::string& error)
{
    // With no daemon running, or with the same certificate and key, the settings can be swapped in
    // place and open connections are left alone.
    if (daemon == nullptr ||
        (config.certificatePem == web.certificatePem && config.keyPem == web.keyPem)) {
        SetWebConfig(config);
        return true;
    }
    // Quiescing must come before the stop: it takes the listening socket out of the daemon, which
    // would otherwise close it. New clients then queue in the kernel until the next daemon accepts
    // them, and the socket is now this function's to close.
    const MHD_socket listening = MHD_quiesce_daemon(daemon);
    if (listening == MHD_INVALID_SOCKET) {
        error = "the server cannot be restarted with the new certificate";
        return false;
    }
    StopDaemon();
    // libmicrohttpd closes the socket of a start that fails: each start is given a copy.
    const auto startOnCopy = [this, listening](std::string& failure) {
        const int copy = fcntl(listening, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            failure = std::string("the listening socket cannot be kept: ") + std::strerror(errno);
            return false;
        }
        return StartDaemon(copy, failure);
    };
    // Saved before SetWebConfig overwrites it, for the way back. Even when the old settings serve
    // again, the result stays false, because the new ones were not taken.
    const SWebConfig previous = web;
    SetWebConfig(config);
    bool started = startOnCopy(error);
    if (!started) {
        error = "the TLS library refuses the certificate or its key";
        SetWebConfig(previous);
        std::string again;
        if (!startOnCopy(again))
            error += "; and the server cannot serve with the old ones either: " + again;
    }
    // The running daemon listens on its own duplicate, so closing this descriptor does not close
    // the port.
    close(listening);
    return started;
}

bool CHttpServer::Authorised(MHD_Connection* connection)
{
    std::shared_ptr<CBasicAuth> users;
    {
        std::lock_guard<std::mutex> guard(authLock);
        // Only the pointer is copied under the lock; the password check runs outside it and does
        // not hold up a change of users.
        users = auth;
    }
    if (users == nullptr)
        return true;
    char* password = nullptr;
    char* user = MHD_basic_auth_get_username_password(connection, &password);
    const bool passed = user != nullptr && password != nullptr && users->Check(user, password);
    if (password != nullptr) {
        // Both strings are the caller's to free; the password is zeroed first, while its length
        // can still be read.
        std::memset(password, 0, std::strlen(password));
        MHD_free(password);
    }
    if (user != nullptr)
        MHD_free(user);
    return passed;
}

bool CHttpServer::HoldForFreshReadings(MHD_Connection* connection, const WaitingScrape& scrape)
{
    if (!fresh)
        return false;
    const char* header =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, kScrapeTimeoutHeader);
    if (header == nullptr)
        return false;
    const std::chrono::milliseconds bound = FreshBound(header, limits.requestTimeout);
    if (bound.count() <= 0)
        return false;
    {
        // The check of `stopping`, the insertion and the suspension form one step under the lock:
        // StopDaemon either finds the scrape in `waiting` or keeps it from being suspended. The
        // lock is released before `fresh` is called, since a callback that comes at once enters
        // Release, which takes the same mutex.
        std::lock_guard<std::mutex> guard(connectionsLock);
        if (stopping)
            return false;
        waiting.insert(scrape);
        MHD_suspend_connection(connection);
    }
    // `ready` may come at once, on this thread, or later on another; the scrape is let go once.
    fresh(bound, [this, weak = std::weak_ptr<SWaitingScrape>(scrape)] {
        // The callback may come after the request has ended; the weak pointer is then expired and
        // nothing is done.
        if (const auto held = weak.lock())
            Release(held);
    });
    return true;
}

void CHttpServer::Release(const WaitingScrape& scrape)
{
    std::lock_guard<std::mutex> guard(connectionsLock);
    // Whoever erases the scrape resumes it. A second callback, or one after StopDaemon has cleared
    // the set, erases nothing and so cannot resume the connection twice.
    if (waiting.erase(scrape) != 0)
        MHD_resume_connection(scrape->connection);
}

CHttpServer::~CHttpServer()
{
    Stop();
}

bool CHttpServer::Start(const CListenAddress& listenOn, std::string& error)
{
    // Kept as a member because a restart by Reconfigure needs the address again.
    address = listenOn;
    return StartDaemon(MHD_INVALID_SOCKET, error);
}

bool CHttpServer::StartDaemon(int listenSocket, std::string& error)
{
    // epoll (MHD_USE_AUTO picks it on Linux) has no limit of 1024 descriptors as select has.
    unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (address.IsIpv6())
        flags |= MHD_USE_IPv6;
    if (address.IsEveryAddress())
        flags |= MHD_USE_DUAL_STACK;
    // The TLS options only for a server with a certificate (libmicrohttpd refuses them else).
    MHD_OptionItem tls[] = {
        {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(web.certificatePem.c_str())},
        {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(web.keyPem.c_str())},
        {MHD_OPTION_END, 0, nullptr},
    };
    if (Tls())
        flags |= MHD_USE_TLS;
    else
        tls[0] = {MHD_OPTION_END, 0, nullptr};
    // A restart takes over the socket that listens already: nothing is refused meanwhile.
    MHD_OptionItem where[] = {
        {MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr*>(address.SocketAddress())},
        {MHD_OPTION_END, 0, nullptr},
    };
    if (listenSocket != MHD_INVALID_SOCKET)
        where[0] = {MHD_OPTION_LISTEN_SOCKET, listenSocket, nullptr};
    // Cleared so that a failure without a system error does not report a stale one; the value is
    // copied right after the failure, before building the message can change it.
    errno = 0;
    daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &OnRequest, this, MHD_OPTION_ARRAY, where, MHD_OPTION_ARRAY,
        tls, MHD_OPTION_NOTIFY_CONNECTION, &OnConnectionNotice, this, MHD_OPTION_NOTIFY_COMPLETED,
        &OnRequestCompleted, this, MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(limits.maxConnections), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        static_cast<unsigned>(limits.maxPerAddress), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(limits.idleTimeoutSeconds), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        static_cast<size_t>(limits.connectionMemory), MHD_OPTION_END);
    if (daemon == nullptr) {
        const int cause = errno;
        error = "cannot listen on " + address.Host() + ":" + std::to_string(address.Port()) +
                (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
        return false;
    }
    // The port is asked back from the daemon because an address with port 0 lets the kernel choose
    // one.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
    port = info != nullptr ? info->port : address.Port();
    // Still true from the previous stop when this is a restart; the new watchdog would leave its
    // loop at once.
    stopping = false;
    watchdog = std::thread([this] { CutOffSlowRequests(); });
    return true;
}

void CHttpServer::Stop()
{
    StopDaemon();
}

void CHttpServer::StopDaemon()
{
    if (daemon == nullptr)
        return;
    {
        // The lock ends with this block, before the join and the stop: the watchdog needs it to
        // wake and see `stopping`, and the closing notices of the stopping daemon take it too.
        std::lock_guard<std::mutex> guard(connectionsLock);
        stopping = true;
        // libmicrohttpd stops only with every connection let go.
        for (const WaitingScrape& scrape : waiting)
            MHD_resume_connection(scrape->connection);
        waiting.clear();
    }
    stopped.notify_one();
    watchdog.join();
    MHD_stop_daemon(daemon);
    daemon = nullptr;
}

void CHttpServer::OnConnectionOpened(MHD_Connection* connection, int fd)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(connectionsLock);
        first = connections.empty();
        // The clock starts when the connection opens, so a client that connects and sends nothing
        // is timed as well.
        connections[connection] = {fd, Clock::now(), false};
    }
    // The watchdog sleeps while there is nothing to watch.
    if (first)
        stopped.notify_one();
}

void CHttpServer::OnRequestDone(MHD_Connection* connection)
{
    std::lock_guard<std::mutex> guard(connectionsLock);
    const auto found = connections.find(connection);
    // On a connection kept open, the next request's time counts from the end of this one,
    // including the idle gap between them.
    if (found != connections.end())
        found->second.since = Clock::now();
}

void CHttpServer::OnConnectionClosed(MHD_Connection* connection)
{
    std::lock_guard<std::mutex> guard(connectionsLock);
    // The kernel may give the descriptor's number to something else after the close, so the
    // watchdog must no longer find it here.
    connections.erase(connection);
}

void CHttpServer::CutOffSlowRequests()
{
    std::unique_lock<std::mutex> guard(connectionsLock);
    while (!stopping) {
        // Between scrapes no connection is open: no wake-ups then.
        if (connections.empty())
            stopped.wait(guard, [this] { return stopping || !connections.empty(); });
        // There is no condition here: an early or spurious wake-up merely brings one more look,
        // which cuts off nothing before its time.
        stopped.wait_for(guard, WatchPeriod(limits.requestTimeout));
        // With a timeout of 10 s, a connection timed from 0 s is passed over at 9.9 s (limit -0.1)
        // and cut at 12.4 s (limit 2.4). The `cut` mark keeps later looks from shutting it down
        // again before its entry is erased.
        const Clock::time_point limit = Clock::now() - limits.requestTimeout;
        for (auto& [connection, open] : connections) {
            if (open.cut || open.since > limit)
                continue;
            // The server's thread sees the end of the stream and closes the connection.
            shutdown(open.fd, SHUT_RDWR);
            open.cut = true;
        }
    }
}

CHttpServer::SReply CHttpServer::Answer(const std::string& method, const std::string& url)
{
    // HEAD is GET without the body, which libmicrohttpd leaves out itself.
    const bool get = method == MHD_HTTP_METHOD_GET || method == MHD_HTTP_METHOD_HEAD;
    // A HEAD request renders the whole page too, but OnRequest never holds it for fresh readings.
    if (get && url == "/metrics") {
        SReply reply{MHD_HTTP_OK, CMetricsExposition::kContentType, std::string()};
        {
            std::lock_guard<std::mutex> guard(spareLock);
            // Swapping takes the spare's memory and leaves an empty string behind, so the page is
            // rendered outside the lock.
            reply.body.swap(spare);
        }
        // The recycled buffer still holds an earlier page, and a source that appends would add to
        // it.
        reply.body.clear();
        page(reply.body);
        return reply;
    }
    if (get && url == "/")
        return {MHD_HTTP_OK, kHtmlType, IndexPage()};
    // Other methods on known paths, such as POST on /metrics, end here as well.
    return {MHD_HTTP_NOT_FOUND, kPlainType, kNotFound};
}

std::string CHttpServer::IndexPage()
{
    const std::string title = CStringTable::Get(strings::IDS_EXPORTER_PAGE_TITLE);
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head>\n<body><h1>" + title + "</h1>\n<p><a href=\"/metrics\">" +
           CStringTable::Get(strings::IDS_EXPORTER_PAGE_LINK) + "</a></p></body></html>\n";
}
