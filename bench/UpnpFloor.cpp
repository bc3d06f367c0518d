// The least CPU any client can spend on a poll of a UPnP IGD gateway: the description once,
// then per poll the same five SOAP requests as Corvalink's driver (GetStatusInfo,
// GetExternalIPAddress, GetCommonLinkProperties, GetTotalBytesReceived, GetTotalBytesSent),
// each on a connection of its own, read until the gateway closes. No parsing, nothing else.
//
//   bench_upnp_floor --port N [--host 127.0.0.1] [--polls 1000]
#include "bench/BenchOptions.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Limits each wait for data, not the whole exchange: every piece that arrives starts a new wait.
constexpr int kTimeoutMs = 15000;
constexpr const char* kConnection = "urn:schemas-upnp-org:service:WANIPConnection:1";
constexpr const char* kInterface = "urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1";

struct SOptions
{
    std::string host = "127.0.0.1";
    // Zero means no port was given, which main refuses.
    int port = 0;
    int polls = 1000;
};

// Stops after the last header without the blank line that ends an HTTP head, so the caller can add
// headers of its own and must then close the head. "Connection: close" matters because Exchange
// takes the gateway's close as the end of the reply.
std::string Head(const char* method, const std::string& path, const SOptions& options)
{
    return std::string(method) + " " + path + " HTTP/1.1\r\nHost: " + options.host + ":" +
           std::to_string(options.port) +
           "\r\nUser-Agent: Corvalink UPnP/1.1\r\nConnection: close\r\n";
}

std::string Soap(const std::string& path, const char* service, const char* action,
                 const SOptions& options)
{
    // The body is built first because Content-Length in the head needs its exact size in bytes.
    const std::string body =
        std::string("<?xml version=\"1.0\"?>\r\n<s:Envelope "
                    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:") +
        action + " xmlns:u=\"" + service + "\"></u:" + action + "></s:Body></s:Envelope>\r\n";
    // The SOAPAction value is the service, a "#" and the action in quotes, such as
    // "urn:schemas-upnp-org:service:WANIPConnection:1#GetStatusInfo". It must name the same
    // service and action as the body.
    return Head("POST", path, options) +
           "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"" + service + "#" + action +
           "\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One request on a connection of its own, read until the gateway closes it.
bool Exchange(const SOptions& options, const std::string& request, std::vector<char>& buffer)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<unsigned short>(options.port));
    // Takes a numeric IPv4 address only; no name is looked up here.
    inet_pton(AF_INET, options.host.c_str(), &peer.sin_addr);
    // From here `done` carries the outcome: each later step runs only if the ones before it
    // succeeded, and a send that takes fewer bytes than the request counts as a failure.
    bool done = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    const int on = 1;
    done = done && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 &&
           send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(request.size());
    // The loop leaves `done` true only when the gateway closes in order (recv returns 0). A
    // timeout or a socket error makes it false. The HTTP status is not looked at.
    while (done) {
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, kTimeoutMs) <= 0) {
            done = false;
            break;
        }
        // Each read overwrites the one before, since the reply is only drained, so its length is
        // not bound by the buffer.
        const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
        if (got == 0)
            break;
        done = got > 0;
    }
    // Reached on success and failure alike, so a descriptor that was opened is closed even when
    // the connect failed.
    if (fd >= 0)
        close(fd);
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    const bool known = ReadBenchOptions(
        argc, argv,
        {{"--host", [&](const char* value) { options.host = value; }},
         {"--port", [&](const char* value) { options.port = std::atoi(value); }},
         {"--polls", [&](const char* value) { options.polls = std::atoi(value); }}});
    // atoi gives 0 for text that is not a number, so such a port or poll count is refused here
    // too.
    if (!known || options.port <= 0 || options.polls <= 0) {
        std::fprintf(stderr, "usage: bench_upnp_floor --port N [--host H] [--polls N]\n");
        return 2;
    }
    // The five requests are made once, before the clock starts, so the polls spend nothing on
    // building text.
    const std::vector<std::string> poll = {
        Soap("/ctl/Conn", kConnection, "GetStatusInfo", options),
        Soap("/ctl/Conn", kConnection, "GetExternalIPAddress", options),
        Soap("/ctl/CmnIfCfg", kInterface, "GetCommonLinkProperties", options),
        Soap("/ctl/CmnIfCfg", kInterface, "GetTotalBytesReceived", options),
        Soap("/ctl/CmnIfCfg", kInterface, "GetTotalBytesSent", options),
    };
    // One buffer serves every exchange, which keeps allocation out of the polls.
    std::vector<char> buffer(64 * 1024);
    const auto started = std::chrono::steady_clock::now();
    // The added "\r\n" is the blank line that ends the head, as a GET has no body.
    bool working = Exchange(options, Head("GET", "/rootDesc.xml", options) + "\r\n", buffer);
    long long firstReadingsUs = -1;
    for (int round = 0; working && round < options.polls; ++round) {
        // After a failed exchange the short circuit skips the rest of the round, and the outer
        // condition then ends the polling.
        for (const std::string& request : poll)
            working = working && Exchange(options, request, buffer);
        // Measured from before the description was fetched to the end of the first five requests.
        // Since polls is at least 1, it is set whenever the result is printed.
        if (round == 0)
            firstReadingsUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count();
    }
    if (!working) {
        std::fprintf(stderr, "bench_upnp_floor: the gateway stopped answering\n");
        return 1;
    }
    std::printf("polls %d\nfirst-readings-us %lld\n", options.polls, firstReadingsUs);
    return 0;
}
