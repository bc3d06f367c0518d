#pragma once

#include <cstddef>
#include <string>

// A blocking TCP client socket over POSIX.
class CTcpSocket
{
public:
    CTcpSocket() = default;
    ~CTcpSocket();
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // Resolves host (a name or a dotted address) and connects, blocking, to the first address
    // that accepts.
    bool Connect(const std::string& host, unsigned short port);
    // How many bytes can be read without blocking.
    bool BytesAvailable(std::size_t& count) const;
    // Receives up to `size` bytes; returns the count received, -1 on error, 0 at end of stream.
    long Receive(char* buffer, std::size_t size);
    // Sends until every byte is handed over; returns the count handed over (never raises SIGPIPE).
    std::size_t SendAll(const char* data, std::size_t size);
    void Close();
    bool IsOpen() const { return fd >= 0; }
    // The descriptor, for a message loop that watches the connection for a close.
    int Descriptor() const { return fd; }

private:
    int fd = -1;
};
