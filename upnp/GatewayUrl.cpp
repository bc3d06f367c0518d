#include "upnp/GatewayUrl.h"

#include <miniupnpc/miniwget.h>
#include <sys/param.h>

namespace {

// The bytes a URL may hold here: printable ASCII without blank, quote, angle brackets or
// backslash. Longer than any gateway's: what the library's description fields hold.
constexpr std::size_t kMaxUrlSize = 1024;

bool IsSafeUrlText(const std::string& text)
{
    if (text.empty() || text.size() > kMaxUrlSize)
        return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\')
            return false;
    }
    return true;
}

} // namespace

bool SGatewayUrl::Parse(const std::string& text, SGatewayUrl& url)
{
    if (!IsSafeUrlText(text))
        return false;
    char host[MAXHOSTNAMELEN + 1] = {};
    unsigned short port = 0;
    char* path = nullptr;
    unsigned int scope = 0;
    if (parseURL(text.c_str(), host, &port, &path, &scope) != 1 || host[0] == '\0')
        return false;
    url.host = host;
    url.port = port;
    url.path = path != nullptr && *path == '/' ? path : "/";
    return true;
}

std::string SGatewayUrl::HostAndPort() const
{
    const bool bracketed = host.find(':') != std::string::npos;
    return (bracketed ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
