/*
 * Stream sockets between processes of one machine, with time limits held in user code because
 * every descriptor is non-blocking. Connect, SendAll and WaitReadable turn their timeout into one
 * deadline and wait through WaitFor, while Receive and Accept return at once when nothing is
 * there. A listener binds a socket file and hands each accepted descriptor to a CLocalSocket,
 * which owns it from then on. Failures mostly reach the caller through errno, so cleanup saves and
 * restores it. The folder and peer checks stand alone: nothing here calls them for the caller.
 */
#include "platform/LocalSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Connections that the kernel queues before Accept takes them; once the queue is full, Connect
// gets EAGAIN and retries.
constexpr int kBacklog = 16;
constexpr mode_t kOwnerOnly = 0077; // the bits that must be clear on the socket and its folder

// The address of `path`, and its length: a path that starts with a zero byte names a socket
// in the abstract namespace, whose name is all of its bytes.
bool MakeAddress(const std::string& path, sockaddr_un& address, socklen_t& length)
{
    address = {};
    address.sun_family = AF_UNIX;
    // One byte is kept back so that the zero fill above ends a file path: with Linux's 108-byte
    // sun_path, 107 bytes is the longest accepted.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    // An abstract name has no terminator, so its length must be exact: four bytes, the leading
    // zero included, give 2 + 4 = 6. The full size would make the trailing zeros part of the name.
    length = path[0] == '\0' ? static_cast<socklen_t>(sizeof address.sun_family + path.size())
                             : static_cast<socklen_t>(sizeof address);
    return true;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Never negative, since poll would take that as no time limit. Part of a millisecond is cut off,
// so 0.9 ms left gives 0 and poll only looks.
int RemainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until the deadline; true when they came. A readable
// `quitDescriptor` (-1: none) ends the wait with false.
bool WaitFor(int fd, short events, Clock::time_point deadline, int quitDescriptor = -1)
{
    pollfd watched[2] = {{fd, events, 0}, {quitDescriptor, POLLIN, 0}};
    for (;;) {
        // The time left is worked out anew on each pass, so signals that interrupt poll don't
        // lengthen the wait.
        const int ready = ::poll(watched, quitDescriptor >= 0 ? 2 : 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            errno = ETIMEDOUT;
        // Checked first, so quitting wins when both descriptors are ready. Without a quit
        // descriptor poll sees one entry and this revents keeps its initial 0.
        if (ready > 0 && watched[1].revents != 0) {
            errno = ECANCELED;
            return false;
        }
        // An error or hang-up on `fd` counts as ready too; the caller's next call on the socket
        // finds out which.
        return ready > 0;
    }
}

} // namespace

CLocalSocket::~CLocalSocket()
{
    Close();
}

CLocalSocket::CLocalSocket(CLocalSocket&& other) noexcept : fd(other.fd)
{
    other.fd = -1;
}

CLocalSocket& CLocalSocket::operator=(CLocalSocket&& other) noexcept
{
    if (this != &other) {
        Close();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

bool CLocalSocket::Connect(const std::string& path, int timeoutMs, int quitDescriptor)
{
    Close();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un address;
    socklen_t length = 0;
    if (!MakeAddress(path, address, length))
        return false;
    fd = NewSocket();
    if (fd < 0)
        return false;
    // A full backlog makes a local connect wait (EAGAIN on a non-blocking one): try until the
    // deadline, as a blocking connect would wait.
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EINPROGRESS) {
            int error = 0;
            socklen_t errorLength = sizeof error;
            if (WaitFor(fd, POLLOUT, deadline, quitDescriptor) &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 && error == 0)
                return true;
            break;
        }
        if (errno != EAGAIN || RemainingMs(deadline) == 0)
            break;
        constexpr int kFullBacklogPauseMs = 10;
        // Descriptor -1 is passed over by poll, so this is a 10 ms pause that only the quit
        // descriptor can cut short.
        if (WaitFor(-1, 0, Clock::now() + std::chrono::milliseconds(kFullBacklogPauseMs),
                    quitDescriptor) ||
            errno == ECANCELED)
            break;
    }
    // Closing may overwrite errno, and the caller needs the reason for the failed connect.
    const int cause = errno;
    Close();
    errno = cause;
    return false;
}

// The deadline covers the whole text, not each piece. After false, part of the data may already
// have gone out, so sending it again on the same connection would repeat that part.
bool CLocalSocket::SendAll(const char* data, std::size_t size, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t sent = 0;
    while (sent < size) {
        // With MSG_NOSIGNAL a peer that has closed gives EPIPE here instead of a SIGPIPE that
        // could end the process.
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        if (!WaitFor(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

bool CLocalSocket::WaitReadable(int timeoutMs) const
{
    return fd >= 0 && WaitFor(fd, POLLIN, Clock::now() + std::chrono::milliseconds(timeoutMs));
}

// Makes one read without waiting. `size` must be above 0, because a zero-length read returns 0 and
// would pass for Closed.
CLocalSocket::EReceiveResult CLocalSocket::Receive(char* buffer, std::size_t size,
                                                   std::size_t& received)
{
    received = 0;
    ssize_t n = 0;
    do {
        n = ::recv(fd, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        received = static_cast<std::size_t>(n);
        return EReceiveResult::Data;
    }
    if (n == 0)
        return EReceiveResult::Closed;
    return errno == EAGAIN ? EReceiveResult::Nothing : EReceiveResult::Failed;
}

// Compares the user the kernel recorded for the peer when the connection was made, not anything
// the peer sends.
bool CLocalSocket::PeerIsThisUser() const
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::geteuid();
}

void CLocalSocket::Close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

CLocalListener::~CLocalListener()
{
    if (fd < 0)
        return;
    ::close(fd);
    // A later monitor may have taken the name meanwhile: remove only our own file.
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == inode)
        ::unlink(path.c_str());
}

bool CLocalListener::Listen(const std::string& newPath)
{
    sockaddr_un address;
    socklen_t length = 0;
    // One object listens once. Abstract names are refused, although Connect takes them, because
    // the steps below and the destructor work on a file.
    if (fd >= 0 || newPath.empty() || newPath[0] == '\0' || !MakeAddress(newPath, address, length))
        return false;
    const int socketFd = NewSocket();
    if (socketFd < 0)
        return false;
    // Only a socket is replaced: anything else at the name is left for the bind to refuse.
    struct stat existing
    {
    };
    if (::lstat(newPath.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode))
        ::unlink(newPath.c_str());
    // The file is made owner-only from the start, not changed after the bind.
    const mode_t previous = ::umask(kOwnerOnly | 0111);
    // The mask is 0077 | 0111 = 0177, so the socket file appears with 0777 & ~0177 = 0600. The
    // mask belongs to the whole process and is put back straight after.
    const bool bound = ::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    const int cause = errno;
    ::umask(previous);
    struct stat made
    {
    };
    if (!bound || ::listen(socketFd, kBacklog) != 0 || ::lstat(newPath.c_str(), &made) != 0) {
        const int failure = bound ? errno : cause;
        ::close(socketFd);
        errno = failure;
        return false;
    }
    // Set only when every step has succeeded, so the destructor of a listener that failed here
    // removes no file.
    fd = socketFd;
    path = newPath;
    inode = made.st_ino;
    return true;
}

CLocalSocket CLocalListener::Accept()
{
    int peer = -1;
    do {
        // On Linux an accepted socket doesn't inherit the listener's non-blocking mode; without
        // the flag Receive and SendAll could block past their limits.
        peer = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (peer < 0 && errno == EINTR);
    return CLocalSocket(peer);
}

// `why` is written only on failure. Because lstat doesn't follow links, a link to a good folder is
// refused as not a folder. Mode 0750 fails on the group bits (0750 & 0077 = 0050), and 0500 fails
// because the owner can't write.
bool local_socket::IsPrivateFolder(const std::string& folder, std::string& why)
{
    struct stat info
    {
    };
    if (folder.empty() || folder[0] != '/')
        why = "no absolute folder is known";
    else if (::lstat(folder.c_str(), &info) != 0)
        why = std::strerror(errno);
    else if (!S_ISDIR(info.st_mode))
        why = "it is not a folder";
    else if (info.st_uid != ::geteuid())
        why = "another user owns it";
    else if ((info.st_mode & kOwnerOnly) != 0 || (info.st_mode & S_IRWXU) != S_IRWXU)
        why = "its mode is not 0700";
    else
        return true;
    return false;
}
