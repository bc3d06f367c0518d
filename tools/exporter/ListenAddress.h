#pragma once

#include <cstdint>
#include <string>
#include <sys/socket.h>

// The address and TCP port that the exporter's HTTP server binds, as users write them:
// "127.0.0.1:9860", "localhost:9860" (a host name, its first address), "[::1]:9860", or
// ":9860" for every address of the machine (IPv6 and IPv4).
class CListenAddress
{
public:
    // The forms, for messages.
    static constexpr const char* kForms = "ADDRESS:PORT, HOST:PORT, [IPV6]:PORT or :PORT";

    // False for anything else, or a host name that does not resolve. Port 0 = any free port.
    static bool Parse(const std::string& text, CListenAddress& address);

    // Reachable from this machine only (127.0.0.0/8, ::1).
    bool IsLoopback() const;
    bool IsIpv6() const { return storage.ss_family == AF_INET6; }
    // Every address of the machine.
    bool IsEveryAddress() const { return everyAddress; }
    const sockaddr* SocketAddress() const { return reinterpret_cast<const sockaddr*>(&storage); }
    // The address as a URL writes it: "127.0.0.1", "[::1]", "[::]".
    std::string Host() const;
    std::uint16_t Port() const { return port; }

private:
    sockaddr_storage storage{};
    std::uint16_t port = 0;
    bool everyAddress = false;
};
