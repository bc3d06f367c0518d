// The least CPU any client can spend on a poll of the home shell console ("SAR703"): the same
// log-in, the same four commands and the same prompt waits as Corvalink and the Python
// scraper, with nothing else. One thread, a blocking poll() for each wait, every reply read in
// as few calls as the kernel allows, no telnet answers, no parsing. What it spends is the
// kernel's share of the exchange (loopback TCP, waking the router, sleeping and being woken),
// which no client can go below. With an interval it sleeps between polls as a monitor does,
// so the kernel's wake-ups at that cadence count too.
//
//   bench_floor --port N [--host 127.0.0.1] [--password secret] [--polls 1000] [--interval-ms 0]
#include "bench/BenchOptions.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPromptTimeoutMs = 15000;
constexpr const char* kCredentialPrompt = ": ";
constexpr const char* kConsolePrompt = "> ";
constexpr const char* kPollCommands[] = {"adsl show rate", "ppp 1 info all", "chips cpu", "system"};

struct SOptions
{
    std::string host = "127.0.0.1";
    std::string port;
    std::string password = "secret";
    int polls = 1000;
    int intervalMs = 0; // between the starts of two polls; 0 polls back to back
};

bool ParseOptions(int argc, char** argv, SOptions& options)
{
    const bool known = ReadBenchOptions(
        argc, argv,
        {{"--host", [&](const char* value) { options.host = value; }},
         {"--port", [&](const char* value) { options.port = value; }},
         {"--password", [&](const char* value) { options.password = value; }},
         {"--polls", [&](const char* value) { options.polls = std::atoi(value); }},
         {"--interval-ms", [&](const char* value) { options.intervalMs = std::atoi(value); }}});
    return known && !options.port.empty() && options.polls > 0 && options.intervalMs >= 0;
}

int Connect(const SOptions& options)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(options.host.c_str(), options.port.c_str(), &hints, &found) != 0)
        return -1;
    int descriptor = -1;
    for (addrinfo* address = found; address != nullptr && descriptor < 0;
         address = address->ai_next) {
        descriptor = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (descriptor >= 0 && connect(descriptor, address->ai_addr, address->ai_addrlen) != 0) {
            close(descriptor);
            descriptor = -1;
        }
    }
    // Each command waits for its answer, so it goes out at once, as Corvalink's do.
    if (descriptor >= 0) {
        const int on = 1;
        setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    freeaddrinfo(found);
    return descriptor;
}

class CFloorClient
{
public:
    explicit CFloorClient(int descriptor) : descriptor(descriptor) {}

    // Reads until the reply ends with `prompt`; false on a close, an error or the timeout.
    bool WaitFor(const char* prompt)
    {
        const std::size_t length = std::strlen(prompt);
        reply.clear();
        for (;;) {
            pollfd ready = {descriptor, POLLIN, 0};
            if (poll(&ready, 1, kPromptTimeoutMs) <= 0)
                return false;
            const ssize_t got = recv(descriptor, buffer.data(), buffer.size(), 0);
            if (got <= 0)
                return false;
            reply.append(buffer.data(), static_cast<std::size_t>(got));
            if (reply.size() >= length && reply.compare(reply.size() - length, length, prompt) == 0)
                return true;
        }
    }

    bool Command(const std::string& line)
    {
        const std::string text = line + "\r\n";
        return send(descriptor, text.data(), text.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(text.size()) &&
               WaitFor(kConsolePrompt);
    }

private:
    int descriptor;
    std::string reply;
    std::vector<char> buffer = std::vector<char>(64 * 1024);
};

} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_floor --port N [--host H] [--password P] [--polls N] "
                             "[--interval-ms N]\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    const int descriptor = Connect(options);
    if (descriptor < 0) {
        std::fprintf(stderr, "bench_floor: cannot connect: %s\n", std::strerror(errno));
        return 1;
    }
    CFloorClient client(descriptor);
    bool working = client.WaitFor(kCredentialPrompt) && client.Command(options.password) &&
                   client.Command("home");
    long long firstReadingsUs = -1;
    auto nextPoll = std::chrono::steady_clock::now();
    for (int poll = 0; working && poll < options.polls; ++poll) {
        if (options.intervalMs > 0) {
            std::this_thread::sleep_until(nextPoll);
            nextPoll += std::chrono::milliseconds(options.intervalMs);
        }
        for (const char* command : kPollCommands)
            working = working && client.Command(command);
        if (poll == 0)
            firstReadingsUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count();
    }
    close(descriptor);
    if (!working) {
        std::fprintf(stderr, "bench_floor: the router stopped answering\n");
        return 1;
    }
    std::printf("polls %d\nfirst-readings-us %lld\n", options.polls, firstReadingsUs);
    return 0;
}
