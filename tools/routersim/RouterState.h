#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

// Figures a console prints at one moment.
struct SRouterReadings
{
    bool lineUp = true;
    bool linkUp = true; // the PPP connection; never up while the line is down
    int downRate = 0;   // kbps; 0 while the line is down
    int upRate = 0;
    uint64_t bytesDown = 0; // PPP counters of the current connection
    uint64_t bytesUp = 0;
    int64_t connectedSeconds = 0; // age of the PPP connection; 0 while it is down
    int64_t uptimeSeconds = 0;
    int networkLoad = 0;
    int processorLoad = 0;
    std::string ip;   // "0.0.0.0" while the link is down
    std::string peer; // the far end of the link
    time_t clock = 0; // the router's clock
    time_t bootTime = 0;
    time_t linkSince = 0; // when the PPP connection (and its counters) started
};

// Start values of the router's figures and how they move.
struct SRouterSetup
{
    bool lineUp = true;
    bool pppUp = true;
    int downRate = 8128;
    int upRate = 832;
    uint64_t bytesDown = 123456789;
    uint64_t bytesUp = 12345678;
    uint64_t downSpeed = 40000; // bytes per second while the link is up
    uint64_t upSpeed = 4000;
    int64_t connectedSeconds = 3723;
    int64_t uptimeSeconds = 93784;
    int networkLoad = 12;
    int processorLoad = 3;
    std::string ip = "203.0.113.45";
    int64_t reconnectEvery = 0; // seconds; 0 = the link stays up
    bool frozen = false;        // time stands still: every figure stays as set
    time_t clock = 0;           // the router's clock at start; 0 = the host's clock
};

// The state of the simulated router, shared by every connection and the control channel.
// Durations and counters move with the simulator's own time, which stands still when frozen.
class CRouterState
{
public:
    explicit CRouterState(const SRouterSetup& setup);

    SRouterReadings Read() const;

    void SetLine(bool up);
    void SetPpp(bool up);
    void SetDownRate(int kbps);
    void SetUpRate(int kbps);
    void SetBytesDown(uint64_t bytes);
    void SetBytesUp(uint64_t bytes);
    void SetDownSpeed(uint64_t bytesPerSecond);
    void SetUpSpeed(uint64_t bytesPerSecond);
    void SetConnectedSeconds(int64_t seconds);
    void SetUptime(int64_t seconds);
    void SetNetworkLoad(int percent);
    void SetProcessorLoad(int percent);
    void SetIp(const std::string& address);
    // The PPP link drops and comes back at once: its age and counters start again.
    void Reconnect();
    // A fresh boot: uptime 0 and a new PPP connection.
    void Reboot();

    static bool IsDottedAddress(const std::string& text);

private:
    // A byte counter that grows at a speed from a value it had at a moment.
    struct SCounter
    {
        uint64_t base = 0;
        int64_t baseMs = 0;
        uint64_t speed = 0;
    };

    int64_t NowMs() const;
    int64_t LinkStartMs(int64_t now) const;
    uint64_t CounterAt(const SCounter& counter, int64_t now) const;
    void RestartLink(int64_t now);
    void Rebase(SCounter& counter, int64_t now);
    bool LinkUp() const { return lineUp && pppUp; }

    mutable std::mutex lock;
    const std::chrono::steady_clock::time_point start;
    const bool frozen;
    const int64_t reconnectEveryMs;
    int64_t clockOriginMs; // the router's clock, in ms since the epoch, at simulator time 0
    bool lineUp;
    bool pppUp;
    int downRate;
    int upRate;
    SCounter down;
    SCounter up;
    int64_t linkStartMs; // simulator time at which the PPP connection started
    int64_t bootMs;      // simulator time of the last boot
    int networkLoad;
    int processorLoad;
    std::string ip;
};
