#pragma once

#include <string>

// An http:// address of a gateway's description or service, cut by the UPnP library's own URL
// parser. Only text that can stand in a request line and a Host header is taken: a gateway
// that names a URL with blanks, line breaks or quotes cannot add lines to a request.
struct SGatewayUrl
{
    std::string host;
    unsigned short port = 80;
    std::string path = "/";

    // False for anything but an absolute http:// URL of safe bytes.
    static bool Parse(const std::string& text, SGatewayUrl& url);
    // "host:port", with an IPv6 address in brackets.
    std::string HostAndPort() const;
    std::string Text() const { return "http://" + HostAndPort() + path; }
    bool operator==(const SGatewayUrl&) const = default;
};
