#pragma once

#include "upnp/GatewayUrl.h"

#include <string>

// What the monitor needs of a gateway's device description, read by the UPnP library's parsers:
// its names for the discovery list and the two services it is polled through.
struct SGatewayDescription
{
    enum class EParse
    {
        Ok,
        NotAGateway, // no WAN connection service or no WANCommonInterfaceConfig
        Unsafe, // a service's type is no URN, or its control URL no http:// URL on the same host
    };

    struct SService
    {
        std::string type; // "urn:schemas-upnp-org:service:WANIPConnection:1"
        SGatewayUrl control;
    };

    std::string friendlyName;
    std::string modelName;
    SService connection; // WANIPConnection or WANPPPConnection, whichever it has
    SService interfaceConfig;

    // `location` is where the description came from; relative control URLs are taken from it
    // (or from the document's URLBase).
    static EParse Parse(const std::string& document, const SGatewayUrl& location,
                        SGatewayDescription& description);
    // Only the names, for a device that is listed without being polled.
    static void ParseNames(const std::string& document, SGatewayDescription& description);
};
