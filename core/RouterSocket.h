#pragma once

#include "platform/Clock.h"
#include "platform/TcpSocket.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

class ISocketListener;

// The telnet connection to the router. The operations are virtual so that tests can replace
// the network with scripted bytes; the waits' deadlines are on the program's clock, which a test
// gives its own.
class CRouterSocket
{
public:
    using EWaitResult = CTcpSocket::EWaitResult;
    using EReceiveResult = CTcpSocket::EReceiveResult;
    using Clock = std::chrono::steady_clock;

    // Connect and every send are given as long as a prompt wait.
    static constexpr int kConnectTimeoutMs = 15000;
    static constexpr int kSendTimeoutMs = 15000;

    CRouterSocket() = default;
    virtual ~CRouterSocket() = default;
    CRouterSocket(const CRouterSocket&) = delete;
    CRouterSocket& operator=(const CRouterSocket&) = delete;

    virtual bool Create();
    // Fails after kConnectTimeoutMs, or at once when the quit signal is raised.
    virtual bool Connect(const std::string& host, unsigned short port);
    // Blocks until bytes or the peer's close can be read, the quit signal is raised or
    // `timeout` passes.
    virtual EWaitResult WaitReadable(Clock::duration timeout);
    // Takes what is there, up to `size` bytes, without blocking.
    virtual EReceiveResult Receive(char* buffer, std::size_t size, std::size_t& received);
    // Sends the whole text within kSendTimeoutMs; the count handed to the network.
    virtual std::size_t Send(const char* data, std::size_t size);
    // Ends the connection; a later Connect opens a new one (a driver that makes one request per
    // connection does so for each exchange).
    virtual void Close();
    // After a poll: nothing the poll read stays queued in the connection until the next one.
    void FinishReading() { tcp.FinishReading(); }
    // The time of the waits' deadlines: the clock's monotonic time.
    Clock::time_point Now() const { return Clock::time_point(clock.Monotonic()); }
    // The descriptor to watch for the peer's close, or -1.
    virtual int Descriptor() const { return tcp.Descriptor(); }

    void SetListener(ISocketListener* newListener) { listener = newListener; }
    // The session's quit signal (a descriptor that becomes readable for good), polled by every
    // wait beside the connection; -1 for none.
    void SetQuitSignal(int descriptor) { quitSignal = descriptor; }
    // Test seam: the clock of the deadlines (the system's by default).
    void SetClock(CClock newClock) { clock = std::move(newClock); }
    // Test seam: shorter connect and send deadlines than the product's.
    void SetTimeouts(int connectMs, int sendMs);
    // Called by the owning thread's message loop when the peer closed the connection.
    void NotifyClosed(int errorCode);

protected:
    int QuitSignal() const { return quitSignal; }

private:
    CTcpSocket tcp;
    bool created = false;
    ISocketListener* listener = nullptr; // not owned
    int quitSignal = -1;
    CClock clock;
    int connectTimeoutMs = kConnectTimeoutMs;
    int sendTimeoutMs = kSendTimeoutMs;
};
