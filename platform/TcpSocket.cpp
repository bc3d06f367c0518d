#include "platform/TcpSocket.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

CTcpSocket::~CTcpSocket()
{
    Close();
}

bool CTcpSocket::Connect(const std::string& host, unsigned short port)
{
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses) != 0)
        return false;

    for (addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
        const int candidate = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (candidate < 0)
            continue;
        int rc;
        do {
            rc = connect(candidate, a->ai_addr, a->ai_addrlen);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0) {
            fd = candidate;
            break;
        }
        ::close(candidate);
    }
    freeaddrinfo(addresses);
    if (fd < 0)
        return false;
    // Command lines are small and each one waits for an answer: send them at once.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

bool CTcpSocket::BytesAvailable(std::size_t& count) const
{
    count = 0;
    if (fd < 0)
        return false;
    int available = 0;
    if (ioctl(fd, FIONREAD, &available) != 0 || available < 0)
        return false;
    count = static_cast<std::size_t>(available);
    return true;
}

long CTcpSocket::Receive(char* buffer, std::size_t size)
{
    if (fd < 0)
        return -1;
    ssize_t n;
    do {
        n = recv(fd, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

std::size_t CTcpSocket::SendAll(const char* data, std::size_t size)
{
    if (fd < 0)
        return 0;
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

void CTcpSocket::Close()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}
