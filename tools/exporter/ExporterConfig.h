#pragma once

#include <string>
#include <vector>

// One router that the exporter polls, as its section of the configuration file gives it.
struct SRouterConfig
{
    static constexpr int kDefaultIntervalSeconds = 10;

    std::string name;    // the `router` label of its metrics
    std::string model;   // one of the model registry's names
    std::string address; // host, or host ":" port
    std::string username;
    std::string password; // plain text, from the section or its password file; never logged
    int intervalSeconds = kDefaultIntervalSeconds;
    int line = 0; // the section's line in the file, for messages
};

// The whole configuration file.
struct SExporterConfig
{
    static constexpr const char* kDefaultListen = "127.0.0.1:9860";

    std::string listen = kDefaultListen;
    // Serving an address beyond this machine needs this said in so many words.
    bool allowRemote = false;
    std::vector<SRouterConfig> routers;
};
