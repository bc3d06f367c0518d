/*
 * Turns an "ADDR:PORT" text into a socket address and back into its host text. The host stays in
 * network byte order, as the socket calls want it, and the port in host order until SocketAddress
 * converts it.
 */
#include "tools/exporter/ListenAddress.h"

#include <arpa/inet.h>

namespace {

constexpr unsigned long kHighestPort = 65535;
constexpr std::uint32_t kLoopbackNet = 0x7f000000; // 127.0.0.0/8
constexpr std::uint32_t kLoopbackMask = 0xff000000;

bool ParsePort(const std::string& text, std::uint16_t& port)
{
    // Five digits at most keep the sum far from overflow: 99999 fails the range check below, and
    // 000080 is refused for its length.
    if (text.empty() || text.size() > 5)
        return false;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > kHighestPort)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

bool CListenAddress::Parse(const std::string& text, CListenAddress& address)
{
    const std::string::size_type colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    // Filled in aside, so a failed parse leaves the caller's address unchanged.
    CListenAddress parsed;
    if (inet_pton(AF_INET, text.substr(0, colon).c_str(), &parsed.host) != 1)
        return false;
    if (!ParsePort(text.substr(colon + 1), parsed.port))
        return false;
    address = parsed;
    return true;
}

bool CListenAddress::IsLoopback() const
{
    return (ntohl(host.s_addr) & kLoopbackMask) == kLoopbackNet;
}

sockaddr_in CListenAddress::SocketAddress() const
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = host;
    address.sin_port = htons(port);
    return address;
}

std::string CListenAddress::Host() const
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &host, text, sizeof text);
    return text;
}
