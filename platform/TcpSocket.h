#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// A TCP client socket over POSIX. The descriptor is non-blocking: every wait is a poll() with a
// deadline that also watches a quit descriptor (an eventfd that the owner raises to end the
// wait at once, or below -1 a signal of the fiber loop that the caller runs on; -1 watches
// none).
class CTcpSocket
{
public:
    enum class EWaitResult
    {
        Ready,    // bytes, the peer's close or an error are there to be read
        TimedOut, // the time passed with nothing
        Quit,     // the quit descriptor was raised
        Failed,   // the wait itself failed
    };
    enum class EReceiveResult
    {
        Data,    // `received` bytes were taken
        Nothing, // nothing is there now
        Closed,  // the peer closed the connection (end of stream)
        Failed,  // the connection broke
    };

    CTcpSocket() = default;
    ~CTcpSocket();
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // Resolves host (a name or a dotted address) and connects to the first address that accepts,
    // within timeoutMs in all; false also when the quit descriptor is raised meanwhile.
    bool Connect(const std::string& host, unsigned short port, int timeoutMs, int quitDescriptor);
    // Waits up to timeoutMs (0: only looks) until something can be read.
    EWaitResult WaitReadable(int timeoutMs, int quitDescriptor) const;
    // Takes what is there, up to `size` bytes, without blocking.
    EReceiveResult Receive(char* buffer, std::size_t size, std::size_t& received);
    // Sends until every byte is handed over, within timeoutMs in all; the count handed over
    // (never raises SIGPIPE). A peer that stops reading makes it return short at the deadline.
    std::size_t SendAll(const char* data, std::size_t size, int timeoutMs, int quitDescriptor);
    void Close();
    // Takes out of the connection the bytes that Receive handed over by looking at them; their
    // acknowledgement goes now unless a send has carried it already (see readByLooking).
    void FinishReading() { ConsumeRead(); }
    bool IsOpen() const { return fd >= 0; }
    // The descriptor, for a message loop that watches the connection for a close.
    int Descriptor() const { return fd; }

private:
    // Waits for `events` on the socket within the deadline; Ready when they came.
    EWaitResult WaitFor(int descriptor, short events, int timeoutMs, int quitDescriptor) const;
    bool ConnectOne(int candidate, const void* address, unsigned length,
                    std::chrono::steady_clock::time_point deadline, int quitDescriptor);

    // Takes out of the socket what was read by looking (see Receive).
    void ConsumeRead() const;

    int fd = -1;
    // Where the kernel keeps a look's place (SO_PEEK_OFF), Receive only looks at the bytes and
    // leaves them queued until the next send, wait, read that finds more, FinishReading or close:
    // the command sent after an answer then carries the acknowledgement of it, where taking the
    // answer out at once would make the kernel send one of its own for it.
    bool readByLooking = false;
    mutable std::size_t readUnconsumed = 0;
};
