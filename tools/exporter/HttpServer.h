#pragma once

#include "tools/exporter/BasicAuth.h"
#include "tools/exporter/ListenAddress.h"
#include "tools/exporter/WebConfig.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct MHD_Connection;
struct MHD_Daemon;

// What one client may take of the server: libmicrohttpd enforces each.
struct SHttpLimits
{
    // Connections at once; more are closed as they arrive. Above what idle clients can hold
    // open on a loopback-only exporter, so that a scrape still finds a place.
    unsigned maxConnections = 2048;
    // Connections at once from one address; 0 = no limit of its own. Loopback clients all
    // share one address, so it only matters for an exporter that listens beyond the machine.
    unsigned maxPerAddress = 0;
    // A connection that sends nothing for this long is closed.
    unsigned idleTimeoutSeconds = 10;
    // A request that has not been answered this long after its connection opened (or after the
    // connection's previous answer) is cut off, however steadily its bytes trickle in.
    std::chrono::milliseconds requestTimeout{10000};
    // Each connection's buffer for the request line, headers and the reply's headers; a
    // request that does not fit is answered with an error and the connection closed.
    std::size_t connectionMemory = 16 * 1024;
};

// The exporter's HTTP server: GET /metrics in the text exposition format, GET / a short page
// that links to it, 404 for anything else. Requests are answered on libmicrohttpd's own thread.
class CHttpServer
{
public:
    // Called for each GET /metrics, on the server's thread.
    using MetricsSource = std::function<std::string()>;
    // Asked, on the server's thread, when a scrape says how long it may take (Prometheus's
    // X-Prometheus-Scrape-Timeout-Seconds): new readings are to be taken, and `ready` called
    // once, on any thread, when they are in or `bound` has passed. The scrape is answered
    // then, with figures as of the scrape's own time at any scrape interval.
    using FreshReadings =
        std::function<void(std::chrono::milliseconds bound, std::function<void()> ready)>;

    static constexpr unsigned kMaxPerRemoteAddress = 32;

    // Writes the page of GET /metrics into `page`, on the server's thread: a buffer of an
    // earlier answer, emptied, so that a page of megabytes is not made afresh at every scrape.
    using PageSource = std::function<void(std::string& page)>;

    CHttpServer(MetricsSource metrics, const SHttpLimits& limits,
                FreshReadings fresh = FreshReadings());
    CHttpServer(PageSource page, const SHttpLimits& limits, FreshReadings fresh);
    ~CHttpServer();
    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    // TLS and basic auth, before Start.
    void SetWebConfig(const SWebConfig& config);
    // TLS and basic auth while serving: new users take effect at the next request; a new
    // certificate or key restarts the server on the socket it listens on, so no connection is
    // refused meanwhile (requests under way are cut off). False with the reason in `error`
    // when the TLS library refuses them; the running configuration is kept then.
    bool Reconfigure(const SWebConfig& config, std::string& error);
    bool Tls() const { return !web.certificatePem.empty(); }
    // True when the request may be answered (no auth, or a user's right password); on the
    // server's thread.
    bool Authorised(MHD_Connection* connection);

    // Binds and starts serving; false with the reason in `error`.
    bool Start(const CListenAddress& address, std::string& error);
    // The port bound (the one chosen when the address asked for port 0).
    std::uint16_t Port() const { return port; }
    void Stop();

    // What a request is answered with.
    struct SReply
    {
        unsigned status;
        const char* contentType;
        std::string body;
    };
    // Called on the server's thread for each request.
    SReply Answer(const std::string& method, const std::string& url);
    // Takes back the body of an answer that has been sent, for the next page.
    void Recycle(std::string&& body);

    // The page at "/".
    static std::string IndexPage();

    // A scrape that waits for new readings: held (suspended) until they are in.
    struct SWaitingScrape
    {
        MHD_Connection* connection;
    };
    // On the server's thread, for a GET /metrics; false when the request is to be answered at
    // once (no timeout said, or no fresh readings to be had).
    bool HoldForFreshReadings(MHD_Connection* connection,
                              const std::shared_ptr<SWaitingScrape>& scrape);

    // libmicrohttpd's notices of a connection opened, a request answered and a connection
    // closed, on the server's thread.
    void OnConnectionOpened(MHD_Connection* connection, int fd);
    void OnRequestDone(MHD_Connection* connection);
    void OnConnectionClosed(MHD_Connection* connection);

private:
    using Clock = std::chrono::steady_clock;

    struct SOpenConnection
    {
        int fd;
        Clock::time_point since; // opened, or answered last
        bool cut;
    };

    void Release(const std::shared_ptr<SWaitingScrape>& scrape);
    // Starts libmicrohttpd on `address`, or on `listenSocket` when it is one already bound.
    bool StartDaemon(int listenSocket, std::string& error);
    // Stops libmicrohttpd and the watchdog; the listening socket stays open when quiesced.
    void StopDaemon();

    // Shuts down the sockets of requests over their time, so that the server's thread closes
    // them; runs until Stop.
    void CutOffSlowRequests();

    const PageSource page;
    // The largest body sent, kept for the next page.
    std::mutex spareLock;
    std::string spare;
    const SHttpLimits limits;
    const FreshReadings fresh;
    SWebConfig web;
    // Swapped by Reconfigure while the server's thread checks requests.
    std::mutex authLock;
    std::shared_ptr<CBasicAuth> auth;
    CListenAddress address;
    MHD_Daemon* daemon = nullptr;
    std::uint16_t port = 0;

    std::mutex connectionsLock;
    std::condition_variable stopped;
    bool stopping = false;
    // Entries leave on the close notice, which comes before libmicrohttpd closes the socket,
    // so a socket shut down here is always still the connection's.
    std::map<MHD_Connection*, SOpenConnection> connections;
    std::set<std::shared_ptr<SWaitingScrape>> waiting; // held until released, or until Stop
    std::thread watchdog;
};
