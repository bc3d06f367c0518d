#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A loopback relay between a client and a router (the simulator) that can slip bytes of its own
// into what the client receives, such as output that a router sends between two polls. One
// client at a time; each new client gets a new connection to the router.
class CInjectingProxy
{
public:
    explicit CInjectingProxy(unsigned short routerPort) : routerPort(routerPort)
    {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (listener < 0 || bind(listener, Address(address), sizeof address) != 0 ||
            listen(listener, 4) != 0 || getsockname(listener, Address(address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        relay = std::thread([this] { Run(); });
    }
    ~CInjectingProxy()
    {
        stopping = true;
        if (relay.joinable())
            relay.join();
        CloseBoth();
        if (listener >= 0)
            close(listener);
    }
    CInjectingProxy(const CInjectingProxy&) = delete;
    CInjectingProxy& operator=(const CInjectingProxy&) = delete;

    unsigned short Port() const { return port; }

    // Sends `bytes` to the connected client now; false when there is none.
    bool Inject(const std::string& bytes)
    {
        std::lock_guard<std::mutex> guard(lock);
        return client >= 0 && send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                  static_cast<ssize_t>(bytes.size());
    }
    bool WaitForClient() const
    {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (client >= 0)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    static sockaddr_in Loopback(unsigned short port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    static sockaddr* Address(sockaddr_in& address) { return reinterpret_cast<sockaddr*>(&address); }

    void Run()
    {
        while (!stopping) {
            pollfd watched[3] = {{listener, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
            {
                std::lock_guard<std::mutex> guard(lock);
                watched[1].fd = client;
                watched[2].fd = router;
            }
            if (poll(watched, 3, 20) <= 0)
                continue;
            if ((watched[0].revents & POLLIN) != 0)
                Accept();
            if (watched[1].revents != 0 && !Forward(watched[1].fd, watched[2].fd))
                CloseBoth();
            else if (watched[2].revents != 0 && !Forward(watched[2].fd, watched[1].fd))
                CloseBoth();
        }
    }
    void Accept()
    {
        const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0)
            return;
        CloseBoth();
        const int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(routerPort);
        if (upstream < 0 || connect(upstream, Address(address), sizeof address) != 0) {
            close(accepted);
            if (upstream >= 0)
                close(upstream);
            return;
        }
        // Injected bytes must not wait behind Nagle for an acknowledgement of relayed ones.
        const int on = 1;
        setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::lock_guard<std::mutex> guard(lock);
        client = accepted;
        router = upstream;
    }
    // Relays what `from` has; false when it closed.
    bool Forward(int from, int to)
    {
        char buffer[4096];
        const ssize_t got = recv(from, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        std::lock_guard<std::mutex> guard(lock);
        return send(to, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) == got;
    }
    void CloseBoth()
    {
        std::lock_guard<std::mutex> guard(lock);
        for (int* end : {&client, &router}) {
            if (*end >= 0)
                close(*end);
            *end = -1;
        }
    }

    const unsigned short routerPort;
    int listener = -1;
    unsigned short port = 0;
    mutable std::mutex lock;
    int client = -1; // guarded by lock
    int router = -1; // guarded by lock
    std::atomic<bool> stopping{false};
    std::thread relay;
};
