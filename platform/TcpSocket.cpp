#include "platform/TcpSocket.h"

#include "platform/FiberLoop.h"

#include <cerrno>
#include <chrono>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineIn(int milliseconds)
{
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

// Rounded up, so that a wait never ends just before its deadline.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // Past the deadline this gives 0, so poll() looks once and returns; a negative number would
    // make it wait without end.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

CTcpSocket::~CTcpSocket()
{
    Close();
}

bool CTcpSocket::Connect(const std::string& host, unsigned short port, int timeoutMs,
                         int quitDescriptor)
{
    Close();
    const Clock::time_point deadline = DeadlineIn(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses) != 0)
        return false;

    for (addrinfo* a = addresses; a != nullptr && fd < 0; a = a->ai_next) {
        const int candidate =
            socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (candidate < 0)
            continue;
        if (ConnectOne(candidate, a->ai_addr, a->ai_addrlen, deadline, quitDescriptor)) {
            fd = candidate;
        } else {
            CFiberLoop::Forget(candidate);
            ::close(candidate);
        }
    }
    freeaddrinfo(addresses);
    if (fd < 0)
        return false;
    // Command lines are small and each one waits for an answer: send them at once.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const int fromTheStart = 0;
    readByLooking =
        setsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &fromTheStart, sizeof fromTheStart) == 0;
    return true;
}

bool CTcpSocket::ConnectOne(int candidate, const void* address, unsigned length,
                            Clock::time_point deadline, int quitDescriptor)
{
    if (connect(candidate, static_cast<const sockaddr*>(address), length) == 0)
        return true;
    // Interrupted or not, the handshake goes on in the background; its end shows as writable.
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    if (WaitFor(candidate, POLLOUT, RemainingMs(deadline), quitDescriptor) != EWaitResult::Ready)
        return false;
    int error = 0;
    // A failed handshake also shows as writable; SO_ERROR tells the two apart, 0 meaning
    // connected.
    socklen_t size = sizeof error;
    return getsockopt(candidate, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

CTcpSocket::EWaitResult CTcpSocket::WaitReadable(int timeoutMs, int quitDescriptor) const
{
    if (fd < 0)
        return EWaitResult::Failed;
    // More is awaited, so no command is about to carry the acknowledgement of what came since
    // the last one: the bytes go now, and a router that holds back the rest of its answer until
    // then sends it at once. Bytes that a command has acknowledged already may stay where the
    // wait will not look at the socket before its next edge (a fiber's, see KnownDrained); a
    // wait that looks would find them and end at once.
    if (lookedSinceSend || !CFiberLoop::KnownDrained(fd, POLLIN))
        ConsumeRead();
    return WaitFor(fd, POLLIN, timeoutMs, quitDescriptor);
}

CTcpSocket::EWaitResult CTcpSocket::WaitFor(int descriptor, short events, int timeoutMs,
                                            int quitDescriptor) const
{
    pollfd watched[2] = {{descriptor, events, 0}, {quitDescriptor, POLLIN, 0}};
    // -1 watches none; below it is a signal of a fiber loop.
    const nfds_t count = quitDescriptor != -1 ? 2 : 1;
    const Clock::time_point deadline = DeadlineIn(timeoutMs);
    for (int left = timeoutMs;; left = RemainingMs(deadline)) {
        const int ready = CFiberLoop::Poll(watched, count, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return EWaitResult::Failed;
        // What was awaited goes first: the quit signal stays raised for the next wait.
        // A close or an error also ends the wait: the next call reports it.
        if (watched[0].revents != 0)
            return EWaitResult::Ready;
        return ready == 0 ? EWaitResult::TimedOut : EWaitResult::Quit;
    }
}

CTcpSocket::EReceiveResult CTcpSocket::Receive(char* buffer, std::size_t size,
                                               std::size_t& received)
{
    received = 0;
    if (fd < 0)
        return EReceiveResult::Failed;
    // On a fiber, a socket that has had no edge since it was last read empty has nothing: the
    // read would only find that out again.
    if (size > 0 && CFiberLoop::KnownDrained(fd, POLLIN))
        return EReceiveResult::Nothing;
    // A look starts where the last one ended (the kernel keeps the place), so the bytes looked
    // at before stay queued: the read before a command that finds nothing leaves the answers
    // for the command to acknowledge. A long answer never fills the receive window.
    if (readUnconsumed >= kMostUnconsumedBytes)
        ConsumeRead();
    const int flags = MSG_DONTWAIT | (readByLooking ? MSG_PEEK : 0);
    ssize_t n;
    do {
        n = recv(fd, buffer, size, flags);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        received = static_cast<std::size_t>(n);
        if (readByLooking) {
            readUnconsumed += received;
            lookedSinceSend = true;
        }
        // A short read took all there was: for a fiber's loop, as good as a read that would
        // block (bytes that come later bring an edge of their own).
        if (received < size)
            CFiberLoop::Drained(fd, POLLIN);
        return EReceiveResult::Data;
    }
    if (n == 0)
        return size == 0 ? EReceiveResult::Nothing : EReceiveResult::Closed;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return EReceiveResult::Failed;
    CFiberLoop::Drained(fd, POLLIN);
    return EReceiveResult::Nothing;
}

std::size_t CTcpSocket::SendAll(const char* data, std::size_t size, int timeoutMs,
                                int quitDescriptor)
{
    if (fd < 0)
        return 0;
    // From the first time the peer's window is full: a send that goes at once reads no clock.
    std::optional<Clock::time_point> deadline;
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            // Its segment acknowledges every byte that came before it, read or not.
            lookedSinceSend = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        // The peer's window is full: wait for room, but not past the deadline.
        if (!deadline)
            deadline = DeadlineIn(timeoutMs);
        if (WaitFor(fd, POLLOUT, RemainingMs(*deadline), quitDescriptor) != EWaitResult::Ready)
            break;
    }
    return sent;
}

void CTcpSocket::ConsumeRead() const
{
    if (readUnconsumed == 0)
        return;
    // MSG_TRUNC drops the bytes without copying them again; they were read already.
    ssize_t n;
    do {
        n = recv(fd, nullptr, readUnconsumed, MSG_DONTWAIT | MSG_TRUNC);
    } while (n < 0 && errno == EINTR);
    readUnconsumed = 0;
    lookedSinceSend = false;
}

void CTcpSocket::Close()
{
    if (fd >= 0) {
        // Unread bytes at the close would make the kernel reset the connection, not end it.
        ConsumeRead();
        CFiberLoop::Forget(fd);
        ::close(fd);
        fd = -1;
        readByLooking = false;
    }
}
