#include "tests/support/HostileRouter.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kPollSliceMs = 20;
// Offers come in blocks this far apart, slow enough for the client to answer each block (so
// that its answers pile up unread) and fast enough to fill the buffers within seconds.
constexpr int kOfferPauseMs = 2;
// The never-reading end takes in this little before its window closes.
constexpr int kSmallReceiveBuffer = 4096;
constexpr int kStandStillMs = 300;

sockaddr_in Loopback(unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

int LoopbackListener(unsigned short& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0)
        throw std::runtime_error("hostile router cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// The real router behind; -1 when it cannot be reached.
int ConnectTo(unsigned short port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Sends what it can of `bytes` from `sent` on without blocking.
bool SendSome(int fd, const std::string& bytes, std::size_t& sent)
{
    const ssize_t n =
        ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0)
        sent += static_cast<std::size_t>(n);
    return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
}

// Telnet offers of every option in turn: IAC DO <option>, IAC WILL <option>.
std::string Offers()
{
    std::string offers;
    for (int option = 0; option < 256; ++option) {
        for (unsigned char verb : {0xFD, 0xFB}) {
            offers += static_cast<char>(0xFF);
            offers += static_cast<char>(verb);
            offers += static_cast<char>(option);
        }
    }
    return offers;
}

// The bytes that the connections to 127.0.0.1:`port` hold unsent (tx_queue in /proc/net/tcp).
long UnsentBytes(unsigned short port)
{
    std::ifstream table("/proc/net/tcp");
    char remote[32];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
    long unsent = 0;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, peer, state, queues;
        if (fields >> slot >> local >> peer >> state >> queues && peer == remote)
            unsent += std::strtol(queues.c_str(), nullptr, 16); // tx_queue:rx_queue
    }
    return unsent;
}

} // namespace

CHostileRouter::CHostileRouter(unsigned short routerPort, EMode mode, std::string trigger,
                               int trickleMs)
    : routerPort(routerPort), mode(mode), trigger(std::move(trigger)), trickleMs(trickleMs)
{
    listener = LoopbackListener(port);
    if (mode == EMode::NeverReads) // inherited by the accepted connections
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &kSmallReceiveBuffer,
                     sizeof kSmallReceiveBuffer);
    acceptThread = std::thread([this] { AcceptLoop(); });
}

CHostileRouter::~CHostileRouter()
{
    stopping = true;
    acceptThread.join();
    for (std::thread& client : clients)
        client.join();
    ::close(listener);
}

bool CHostileRouter::ClientSendsBlocked() const
{
    const long before = UnsentBytes(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(kStandStillMs));
    return before > 0 && UnsentBytes(port) == before;
}

void CHostileRouter::AcceptLoop()
{
    while (!stopping) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, kPollSliceMs) <= 0)
            continue;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            continue;
        const std::lock_guard<std::mutex> guard(lock);
        clients.emplace_back([this, client] { Serve(client); });
    }
}

// One connection: a relay in both directions until the trigger, then the mode, until the
// server stops or either side goes.
void CHostileRouter::Serve(int client)
{
    const int router = ConnectTo(routerPort);
    if (router < 0) {
        ::close(client);
        return;
    }
    bool hostile = trigger.empty();
    bool triggerSeen = trigger.empty();
    std::string fromClient; // what the client sent, searched for the trigger
    std::string toClient;   // the router's bytes not yet passed on
    std::size_t toClientSent = 0;
    std::string toRouter;
    std::size_t toRouterSent = 0;
    const std::string offers = Offers();
    std::size_t offered = 0;
    auto nextTrickle = std::chrono::steady_clock::now();
    if (hostile)
        ++turned;
    while (!stopping) {
        if (hostile && mode == EMode::Closes)
            break;
        // Never reading, it only waits for room to offer more.
        const bool readsClient = !(hostile && mode == EMode::NeverReads);
        pollfd waiting[2] = {{client, static_cast<short>(readsClient ? POLLIN : POLLOUT), 0},
                             {router, POLLIN, 0}};
        ::poll(waiting, 2, kPollSliceMs);
        char buffer[4096];
        if (readsClient && (waiting[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                break;
            if (n > 0) {
                if (triggerSeen && !hostile) {
                    hostile = true;
                    ++turned;
                }
                if (!triggerSeen) {
                    fromClient.append(buffer, static_cast<std::size_t>(n));
                    triggerSeen = fromClient.find(trigger) != std::string::npos;
                }
                toRouter.append(buffer, static_cast<std::size_t>(n));
            }
        }
        if (waiting[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(router, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                break;
            if (n > 0)
                toClient.append(buffer, static_cast<std::size_t>(n));
        }
        if (hostile && mode == EMode::NeverReads) {
            if (!SendSome(client, offers, offered))
                break;
            if (offered == offers.size()) {
                offered = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(kOfferPauseMs));
            }
            continue;
        }
        if (toRouterSent < toRouter.size() && !SendSome(router, toRouter, toRouterSent))
            break;
        if (hostile && mode == EMode::Trickles) {
            const auto now = std::chrono::steady_clock::now();
            if (toClientSent < toClient.size() && now >= nextTrickle) {
                std::size_t one = 0;
                if (!SendSome(client, toClient.substr(toClientSent, 1), one))
                    break;
                toClientSent += one;
                nextTrickle = now + std::chrono::milliseconds(trickleMs);
            }
        } else if (toClientSent < toClient.size() && !SendSome(client, toClient, toClientSent)) {
            break;
        }
    }
    ::close(client);
    ::close(router);
}
