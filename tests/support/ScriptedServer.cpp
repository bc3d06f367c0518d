/*
 * Plays scripts over real loopback connections: one thread accepts, and each connection gets a
 * thread of its own that walks the same script from its first step. All connections append to one
 * received text under one mutex, and it is never cleared, so an Expect can be met by bytes that
 * came earlier or from another client. The destructor sets a stop flag that the serving threads
 * check between short waits; a Pause sleeps its full time first.
 */
#include "tests/support/ScriptedServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kExpectTimeoutMs = 5000;
constexpr int kPollSliceMs = 20;

} // namespace

CScriptedServer::CScriptedServer(Script steps) : script(std::move(steps))
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0)
        throw std::runtime_error("scripted server cannot listen");
    // Port 0 let the kernel pick a free port, so the real number has to be read back from the
    // socket.
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    // Started last, since the loop uses the listener at once.
    acceptThread = std::thread([this] { AcceptLoop(); });
}

CScriptedServer::~CScriptedServer()
{
    stopping = true;
    // Joined before the client threads: only the accept loop adds to `clients`, so the vector can
    // no longer grow while it is walked.
    acceptThread.join();
    for (std::thread& client : clients)
        client.join();
    ::close(listener);
}

void CScriptedServer::AcceptLoop()
{
    while (!stopping) {
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, kPollSliceMs) <= 0)
            continue;
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++connections;
        clients.emplace_back([this, client] { Serve(client); });
    }
}

// Takes in whatever the client has sent without blocking; kept unless `keep` is false.
void CScriptedServer::Drain(int client, bool keep)
{
    char buffer[4096];
    for (;;) {
        // Zero (the client closed) and an error such as nothing to read end the loop alike, so
        // callers cannot tell them apart from here.
        const ssize_t n = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            return;
        if (!keep)
            continue;
        std::lock_guard<std::mutex> guard(lock);
        received.append(buffer, static_cast<std::size_t>(n));
    }
}

void CScriptedServer::Serve(int client)
{
    bool open = true;
    for (const SStep& step : script) {
        if (!open || stopping)
            break;
        switch (step.kind) {
        case SStep::Send:
            send(client, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
            break;
        case SStep::Pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
            break;
        case SStep::Expect: {
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kExpectTimeoutMs);
            while (!stopping && std::chrono::steady_clock::now() < deadline) {
                Drain(client);
                // The whole text is searched, so a match split over two reads, "adm" then "in", is
                // still found.
                if (Received().find(step.bytes) != std::string::npos)
                    break;
                pollfd waiting{client, POLLIN, 0};
                poll(&waiting, 1, kPollSliceMs);
            }
            break;
        }
        case SStep::Close:
            // On Linux, closing with unread bytes sends a reset, so they are taken in first to
            // keep the close orderly.
            Drain(client);
            open = false;
            break;
        case SStep::Reset: {
            // Lingering on with zero seconds makes the later close() drop unsent data and send RST
            // instead of FIN.
            linger hard{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            open = false;
            break;
        }
        case SStep::Hang:
            while (!stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollSliceMs));
            break;
        case SStep::Flood:
            // False also when the server is stopping, so the steps after a flood run only if its
            // `bytes` were empty.
            open = Flood(client, step.bytes);
            break;
        case SStep::NoDelay: {
            const int on = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            break;
        }
        }
    }
    if (open) {
        // The script has ended: keep listening until the client goes or the server stops.
        while (!stopping) {
            pollfd waiting{client, POLLIN, 0};
            if (poll(&waiting, 1, kPollSliceMs) > 0) {
                char probe;
                // Peeking tells the client's close (0) from data, and leaves the byte in place for
                // Drain.
                if (recv(client, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                    break;
                Drain(client);
            }
        }
    }
    ::close(client);
}

// Sends without blocking, so that a client that stops reading cannot hold the server up;
// false once the client has gone. What the client answers meanwhile is dropped: on a fast
// machine its answers to a flood run to tens of megabytes, which would otherwise count
// against the memory of the client under test.
bool CScriptedServer::Flood(int client, const std::string& bytes)
{
    // The stream stays whole across partial sends: the next send goes on where one stopped.
    std::size_t offset = 0;
    while (!stopping && !bytes.empty()) {
        // Emptied on each round, or a client blocked on sending its answers might stop reading the
        // flood.
        Drain(client, false);
        pollfd waiting{client, POLLOUT, 0};
        if (poll(&waiting, 1, kPollSliceMs) <= 0)
            continue;
        if ((waiting.revents & (POLLERR | POLLHUP)) != 0)
            return false;
        const ssize_t n =
            send(client, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // With 10 bytes, a send of 4 moves the offset to 4; sending the other 6 wraps it to 0.
        if (n > 0)
            offset = (offset + static_cast<std::size_t>(n)) % bytes.size();
    }
    return !stopping;
}

std::string CScriptedServer::Received() const
{
    std::lock_guard<std::mutex> guard(lock);
    // A copy made under the lock, so callers can search it while client threads append.
    return received;
}

bool CScriptedServer::WaitForReceived(const std::string& text,
                                      std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The deadline is checked before the text, so a zero timeout gives false without looking.
    while (std::chrono::steady_clock::now() < deadline) {
        if (Received().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
