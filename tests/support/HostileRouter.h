#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A router that turns hostile, on 127.0.0.1. Each connection it accepts is relayed to a real
// router console (the simulator) until the client has sent `trigger` and then anything more
// (the next command after it); from there on the connection plays `mode`. With `trigger`
// empty the mode starts with the connection.
class CHostileRouter
{
public:
    enum class EMode
    {
        Relay,      // stays a faithful relay
        NeverReads, // reads nothing more and offers telnet options without end
        Trickles,   // passes the router's bytes on one at a time, `trickleMs` apart
        Closes,     // closes the connection
    };

    CHostileRouter(unsigned short routerPort, EMode mode, std::string trigger, int trickleMs = 100);
    ~CHostileRouter();
    CHostileRouter(const CHostileRouter&) = delete;
    CHostileRouter& operator=(const CHostileRouter&) = delete;

    unsigned short Port() const { return port; }
    // Connections whose mode has started.
    int Turned() const { return turned.load(); }
    // The client's sends to this router stand still with bytes left unsent (looked at for
    // 300 ms): a client of a router that never reads sits in a blocked send.
    bool ClientSendsBlocked() const;

private:
    void AcceptLoop();
    void Serve(int client);

    const unsigned short routerPort;
    const EMode mode;
    const std::string trigger;
    const int trickleMs;
    int listener = -1;
    unsigned short port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> turned{0};
    std::mutex lock;
    std::vector<std::thread> clients;
    std::thread acceptThread;
};
