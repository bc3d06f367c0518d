#pragma once

#include "tests/exporter/ProgramProcess.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Debian's Prometheus run for a test over loopback, with the scrape configuration given, its
// data in a private folder, and its HTTP API asked for queries.
class CPrometheusServer
{
public:
    static constexpr const char* kProgram = "/usr/bin/prometheus";

    // `scrapeConfigs` is the YAML of the list under `scrape_configs:`, indented by two blanks;
    // `files` are written into the server's folder first (certificates, passwords).
    CPrometheusServer(const std::string& global, const std::string& scrapeConfigs,
                      const std::vector<std::pair<std::string, std::string>>& files = {});

    bool Started() const { return process != nullptr && process->Started(); }
    const CTempDir& Folder() const { return folder; }
    std::string Log() const { return process ? process->Log() : std::string(); }
    int Stop() { return process ? process->Stop() : -1; }

    // The API's answer to an instant query (at `time`, seconds since the epoch, when given).
    std::string Query(const std::string& expression, std::optional<double> time = {}) const;
    // The values of the query's result vector, in the order given.
    static std::vector<double> Values(const std::string& answer);
    // The targets' API page (health, last error).
    std::string Targets() const;

    // A loopback port that was free a moment ago, for a program that takes no port 0.
    static unsigned short FreePort();

private:
    CTempDir folder;
    unsigned short apiPort = 0;
    std::unique_ptr<CProgramProcess> process;
};
