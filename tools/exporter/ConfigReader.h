#pragma once

#include "tools/exporter/ExporterConfig.h"

#include <string>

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
class CConfigReader
{
public:
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 3600;

    static SExporterConfig Load(const std::string& path);
    // `origin` names the text in messages; relative password files are taken from `folder`.
    static SExporterConfig Parse(const std::string& text, const std::string& origin,
                                 const std::string& folder);
    // The first line of a password file that only its owner may read.
    static std::string ReadPasswordFile(const std::string& path);
};
