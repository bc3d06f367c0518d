#pragma once

#include <cstddef>
#include <string>

// A local (AF_UNIX stream) connection between two processes of this user. The descriptor is
// non-blocking and closed on exec; every wait is a poll() with a deadline.
class CLocalSocket
{
public:
    enum class EReceiveResult
    {
        Data,    // `received` bytes were taken
        Nothing, // nothing is there now
        Closed,  // the peer closed the connection (end of stream)
        Failed,  // the connection broke
    };

    CLocalSocket() = default;
    // Takes over a connected descriptor (an accepted peer).
    explicit CLocalSocket(int descriptor) : fd(descriptor) {}
    ~CLocalSocket();
    CLocalSocket(CLocalSocket&& other) noexcept;
    CLocalSocket& operator=(CLocalSocket&& other) noexcept;
    CLocalSocket(const CLocalSocket&) = delete;
    CLocalSocket& operator=(const CLocalSocket&) = delete;

    // Connects to the listener at `path` (a zero byte first: a name in the abstract namespace)
    // within timeoutMs; false (errno set) when nobody listens there, the path is too long for a
    // socket address, the time passed or `quitDescriptor` became readable (-1: none).
    bool Connect(const std::string& path, int timeoutMs, int quitDescriptor = -1);
    // Sends until every byte is handed over, within timeoutMs in all (never raises SIGPIPE).
    bool SendAll(const char* data, std::size_t size, int timeoutMs);
    // Waits up to timeoutMs until something can be read (bytes, the peer's close or an error).
    bool WaitReadable(int timeoutMs) const;
    // Takes what is there, up to `size` bytes, without blocking.
    EReceiveResult Receive(char* buffer, std::size_t size, std::size_t& received);
    // Whether the process at the other end runs as this process's user (the kernel's record of
    // the peer, not anything it says).
    bool PeerIsThisUser() const;
    void Close();
    bool IsOpen() const { return fd >= 0; }
    int Descriptor() const { return fd; }

private:
    int fd = -1;
};

// A listening local socket, its file reachable by this user alone (mode 0600).
class CLocalListener
{
public:
    CLocalListener() = default;
    // Closes the socket and removes its file, when it is still the one this listener made.
    ~CLocalListener();
    CLocalListener(const CLocalListener&) = delete;
    CLocalListener& operator=(const CLocalListener&) = delete;

    // Listens at `path`, replacing whatever socket file stands there (the caller holds the right
    // to the name); false (errno set) when that fails.
    bool Listen(const std::string& path);
    // The next waiting connection, without blocking; a closed socket when none waits.
    CLocalSocket Accept();
    int Descriptor() const { return fd; }

private:
    int fd = -1;
    std::string path;
    unsigned long long inode = 0;
};

namespace local_socket {

// Whether `folder` is one that only this user can reach: an absolute path to a folder (not a
// link) that this user owns, with no access for group or others. Otherwise false, and `why`
// says what is wrong, for a message.
bool IsPrivateFolder(const std::string& folder, std::string& why);

} // namespace local_socket
