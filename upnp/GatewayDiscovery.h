#pragma once

#include <string>
#include <vector>

// A gateway that answered the search, with the names its description gives.
struct SFoundGateway
{
    std::string descriptionUrl; // what the address setting takes to reach this one
    std::string host;
    std::string friendlyName;
    std::string modelName;

    // "Living room (Box 9) at 192.168.1.1", for lists and messages.
    std::string Label() const;
    bool operator==(const SFoundGateway&) const = default;
};

// The SSDP search for Internet Gateway Devices on the local network (the UPnP library's), then
// each device's names from its description over a bounded connection.
class CGatewayDiscovery
{
public:
    // The search waits this long for answers; with the descriptions read after it, the whole
    // search ends within 2 seconds.
    static constexpr int kSearchMs = 1000;
    static constexpr int kDescriptionWaitMs = 500;

    // Sorted by description URL, one entry per device. `quitDescriptor` (-1 for none) ends the
    // reading of the descriptions; the search itself ends at its wait.
    static std::vector<SFoundGateway> Search(int searchMs, int quitDescriptor);
    // The gateways at that host (and port, when not 0) among the found ones.
    static std::vector<SFoundGateway> AtHost(const std::vector<SFoundGateway>& found,
                                             const std::string& host, unsigned short port);
    // The labels of several gateways in one line: "A; B".
    static std::string Labels(const std::vector<SFoundGateway>& found);
};
