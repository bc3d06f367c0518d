#include "tools/exporter/ListenAddress.h"

#include "platform/TextParsing.h"

#include <arpa/inet.h>

namespace {

constexpr std::uint32_t kLoopbackNet = 0x7f000000; // 127.0.0.0/8
constexpr std::uint32_t kLoopbackMask = 0xff000000;

} // namespace

bool CListenAddress::Parse(const std::string& text, CListenAddress& address)
{
    const std::string::size_type colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    CListenAddress parsed;
    if (inet_pton(AF_INET, text.substr(0, colon).c_str(), &parsed.host) != 1)
        return false;
    const auto port = text_parsing::ParsePort(std::string_view(text).substr(colon + 1));
    if (!port)
        return false;
    parsed.port = *port;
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
