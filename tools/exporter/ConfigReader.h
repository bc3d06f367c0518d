#pragma once

#include "tools/exporter/ExporterConfig.h"
#include "upnp/GatewayDiscovery.h"

#include <functional>
#include <string>
#include <vector>

// Reads the exporter's configuration: an INI text with one [exporter] section for the server
// and one [router NAME] section per router. Raises CConfigError naming the line at fault.
//
//   [exporter]
//   listen = 127.0.0.1:9860
//   allow_remote = no
//
//   [router home]
//   model = SAR703
//   address = 192.168.1.1:23
//   username = admin
//   password_file = home.password   ; mode 0600, relative to this file's folder
//   interval = 10
//
//   [router gateway]
//   model = upnp          ; "Any router (UPnP IGD)": no username or password
//   address = http://192.168.1.1:5000/rootDesc.xml   ; optional: found by the search
class CConfigReader
{
public:
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 3600;
    // The short name of the model "Any router (UPnP IGD)".
    static constexpr const char* kGatewayAlias = "upnp";

    // Parses the file, then finds each UPnP gateway given without an address by the search.
    static SExporterConfig Load(const std::string& path);
    // Gives each UPnP gateway without an address the one gateway that `search` finds; raises
    // CConfigError when none or several answer (naming them).
    static void ResolveGateways(SExporterConfig& config, const std::string& origin,
                                const std::function<std::vector<SFoundGateway>()>& search);
    // `origin` names the text in messages; relative password files are taken from `folder`.
    static SExporterConfig Parse(const std::string& text, const std::string& origin,
                                 const std::string& folder);
    // The first line of a password file that only its owner may read.
    static std::string ReadPasswordFile(const std::string& path);
};
