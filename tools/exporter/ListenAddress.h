#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <string>

// The IPv4 address and TCP port that the exporter's HTTP server binds.
class CListenAddress
{
public:
    // "ADDR:PORT" with a dotted IPv4 address and a decimal port (0 = any free port); false for
    // anything else.
    static bool Parse(const std::string& text, CListenAddress& address);

    // 127.0.0.0/8: reachable from this machine only.
    bool IsLoopback() const;
    sockaddr_in SocketAddress() const;
    std::string Host() const;
    std::uint16_t Port() const { return port; }

private:
    in_addr host{};
    std::uint16_t port = 0;
};
