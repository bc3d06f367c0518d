#include "tools/exporter/ListenAddress.h"

#include "platform/TextParsing.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

namespace {

constexpr std::uint32_t kLoopbackNet = 0x7f000000; // 127.0.0.0/8
constexpr std::uint32_t kLoopbackMask = 0xff000000;

// The host part: a bracketed IPv6 literal, an IPv4 literal or a host name; its first address.
bool Resolve(const std::string& host, sockaddr_storage& storage)
{
    std::string name = host;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return false;
        // "[::1]" gives "::1"; the size test above has already turned away "[]", which would leave
        // an empty name.
        name = host.substr(1, host.size() - 2);
        hints.ai_family = AF_INET6;
        // Brackets hold a literal only, so no name lookup takes place for them.
        hints.ai_flags = AI_NUMERICHOST;
    } else if (host.find(':') != std::string::npos || host.find(' ') != std::string::npos) {
        return false; // an IPv6 literal is written in brackets
    }
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    // Copied before the list is freed, since ai_addr points into it.
    std::memcpy(&storage, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    return true;
}

} // namespace

bool CListenAddress::Parse(const std::string& text, CListenAddress& address)
{
    // The last colon, because an IPv6 literal has colons of its own: "[::1]:9860" splits into
    // "[::1]" and "9860". An unbracketed "::1" splits into ":" and "1", and Resolve then refuses
    // the host for its colon.
    const std::string::size_type colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    CListenAddress parsed;
    const auto port = text_parsing::ParsePort(std::string_view(text).substr(colon + 1));
    if (!port)
        return false;
    parsed.port = *port;
    const std::string host = text.substr(0, colon);
    if (host.empty()) {
        // Both families on one IPv6 socket.
        auto& any = reinterpret_cast<sockaddr_in6&>(parsed.storage);
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        parsed.everyAddress = true;
    } else if (!Resolve(host, parsed.storage)) {
        return false;
    }
    // The port goes in last: getaddrinfo was given no service, so the address it returned carries
    // port 0.
    if (parsed.storage.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(parsed.storage).sin6_port = htons(parsed.port);
    else
        reinterpret_cast<sockaddr_in&>(parsed.storage).sin_port = htons(parsed.port);
    address = parsed;
    return true;
}

bool CListenAddress::IsLoopback() const
{
    if (everyAddress)
        return false;
    if (storage.ss_family == AF_INET6) {
        const in6_addr& host = reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&host)) {
            std::uint32_t v4 = 0;
            std::memcpy(&v4, host.s6_addr + 12, sizeof v4);
            return (ntohl(v4) & kLoopbackMask) == kLoopbackNet;
        }
        return IN6_IS_ADDR_LOOPBACK(&host);
    }
    const in_addr& host = reinterpret_cast<const sockaddr_in&>(storage).sin_addr;
    return (ntohl(host.s_addr) & kLoopbackMask) == kLoopbackNet;
}

std::string CListenAddress::Host() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr, text,
                  sizeof text);
        return std::string("[") + text + "]";
    }
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(storage).sin_addr, text, sizeof text);
    return text;
}
