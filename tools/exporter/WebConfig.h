#pragma once

#include <map>
#include <string>

// The exporter's web configuration (--web.config.file), in the format of the Prometheus
// exporters' common toolkit:
//
//   tls_server_config:
//     cert_file: server.crt     # PEM, relative to this file's folder
//     key_file: server.key      # PEM, readable by its owner (and group) only
//   basic_auth_users:
//     prometheus: $2y$10$...    # bcrypt hashes (htpasswd -B)
//
// Either part may be left out. Raises CConfigError naming the file and what is wrong.
struct SWebConfig
{
    std::string certificatePem; // empty: plain HTTP
    std::string keyPem;
    std::map<std::string, std::string> users; // name -> bcrypt hash; empty: no auth

    bool Tls() const { return !certificatePem.empty(); }
    bool Auth() const { return !users.empty(); }

    static SWebConfig Load(const std::string& path);
};
