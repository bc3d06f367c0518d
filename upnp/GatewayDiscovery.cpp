#include "upnp/GatewayDiscovery.h"

#include "core/RouterSocket.h"
#include "upnp/GatewayDescription.h"
#include "upnp/GatewayUrl.h"
#include "upnp/HttpExchange.h"

#include <algorithm>
#include <chrono>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpdev.h>

namespace {

constexpr char kGatewayType[] = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
// Link-local: the search stays on the local network.
constexpr unsigned char kSearchTtl = 2;
constexpr int kHttpOk = 200;

// The library's device list, freed however the search ends.
class CDeviceList
{
public:
    explicit CDeviceList(UPNPDev* first) : head(first) {}
    ~CDeviceList() { freeUPNPDevlist(head); }
    CDeviceList(const CDeviceList&) = delete;
    CDeviceList& operator=(const CDeviceList&) = delete;
    const UPNPDev* First() const { return head; }

private:
    UPNPDev* head;
};

void ReadNames(SFoundGateway& gateway, const SGatewayUrl& url, int quitDescriptor)
{
    CRouterSocket socket;
    socket.SetQuitSignal(quitDescriptor);
    socket.SetTimeouts(CGatewayDiscovery::kDescriptionWaitMs,
                       CGatewayDiscovery::kDescriptionWaitMs);
    CHttpExchange exchange(socket);
    if (!socket.Create() ||
        exchange.Get(url, std::chrono::milliseconds(CGatewayDiscovery::kDescriptionWaitMs)) !=
            CHttpExchange::EResult::Done ||
        exchange.Answer().Status() != kHttpOk)
        return; // listed by its address alone
    SGatewayDescription description;
    SGatewayDescription::ParseNames(exchange.Answer().Body(), description);
    gateway.friendlyName = description.friendlyName;
    gateway.modelName = description.modelName;
}

} // namespace

std::string SFoundGateway::Label() const
{
    std::string label = friendlyName.empty() ? "Gateway" : friendlyName;
    if (!modelName.empty())
        label += " (" + modelName + ")";
    return label + " at " + host;
}

std::vector<SFoundGateway> CGatewayDiscovery::Search(int searchMs, int quitDescriptor)
{
    const char* const types[] = {kGatewayType, nullptr};
    int error = 0;
    const CDeviceList devices(upnpDiscoverDevices(types, searchMs, nullptr, nullptr,
                                                  UPNP_LOCAL_PORT_ANY, 0, kSearchTtl, &error, 0));
    std::vector<SFoundGateway> found;
    for (const UPNPDev* device = devices.First(); device != nullptr; device = device->pNext) {
        SGatewayUrl url;
        if (device->descURL == nullptr || !SGatewayUrl::Parse(device->descURL, url))
            continue; // an answer that names no usable description
        SFoundGateway gateway{url.Text(), url.host, "", ""};
        if (std::find_if(found.begin(), found.end(), [&](const SFoundGateway& known) {
                return known.descriptionUrl == gateway.descriptionUrl;
            }) != found.end())
            continue;
        ReadNames(gateway, url, quitDescriptor);
        found.push_back(gateway);
    }
    std::sort(found.begin(), found.end(), [](const SFoundGateway& a, const SFoundGateway& b) {
        return a.descriptionUrl < b.descriptionUrl;
    });
    return found;
}

std::vector<SFoundGateway> CGatewayDiscovery::AtHost(const std::vector<SFoundGateway>& found,
                                                     const std::string& host, unsigned short port)
{
    std::vector<SFoundGateway> matching;
    for (const SFoundGateway& gateway : found) {
        SGatewayUrl url;
        if (SGatewayUrl::Parse(gateway.descriptionUrl, url) && url.host == host &&
            (port == 0 || url.port == port))
            matching.push_back(gateway);
    }
    return matching;
}

std::string CGatewayDiscovery::Labels(const std::vector<SFoundGateway>& found)
{
    std::string labels;
    for (const SFoundGateway& gateway : found)
        labels +=
            (labels.empty() ? "" : "; ") + gateway.Label() + " <" + gateway.descriptionUrl + ">";
    return labels;
}
