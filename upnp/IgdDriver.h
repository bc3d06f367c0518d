#pragma once

#include "core/RouterDriver.h"
#include "upnp/CounterUnwrap.h"
#include "upnp/GatewayDescription.h"
#include "upnp/GatewayDiscovery.h"
#include "upnp/HttpExchange.h"
#include "upnp/SoapMessage.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Any router that speaks the UPnP Internet Gateway Device protocol: the WAN connection service
// (WANIPConnection or WANPPPConnection) and WANCommonInterfaceConfig, over one HTTP request
// per action. No user name or password; the processor and network load stay unknown.
class CIgdDriver : public CRouterDriver
{
public:
    using Search = std::function<std::vector<SFoundGateway>()>;

    static constexpr char kConnected[] = "Connected";
    // What gateways report for a connection that has no external address.
    static constexpr char kNoAddress[] = "0.0.0.0";
    // A gateway's bits per second are SI, as a console's "Kbps" are: 1000 to the kilobit. The
    // record keeps the kilobits as kbps x 1024 within 32 bits.
    static constexpr std::int64_t kBitsPerKilobit = 1000;
    static constexpr std::int64_t kLargestKilobits = 0x7FFFFFFF / 1024;
    // UPnP error codes of a refused action.
    static constexpr int kActionNotAuthorized = 606;

    CIgdDriver();
    ~CIgdDriver() override;

    bool ConnectsPerExchange() const override { return true; }
    bool Locate(const std::string& address) override;
    // Neither is used: the protocol asks for no login.
    bool Login(const std::string& userName, const std::string& password) override;
    bool EnterCommandMode() override { return true; }
    // ForceTermination, then RequestConnection: the gateway dials again.
    bool RestartRouter() override;
    bool RestartRefused() const override { return restartRefused; }
    bool ReadRouterInfo(CRouterInfo& info) override;

    // What went wrong last, in words (for the exporter's log and for tests).
    const std::string& Problem() const { return problem; }
    const SGatewayDescription& Description() const { return description; }

    // Test seam: the search that an address without a description URL needs.
    void SetSearch(Search search) { searchGateways = std::move(search); }

    // A rate figure in bits per second as the kbps text of the record: 0 for a text that is no
    // figure, the largest rate the record holds for one beyond it.
    static std::string RateText(const std::string& bitsPerSecond);
    // A counter or uptime figure; false for a text that is no figure within 64 bits.
    static bool ParseFigure(const std::string& text, std::uint64_t& value);

private:
    bool FindDescriptionUrl(const std::string& address, SGatewayUrl& url);
    bool ReadDescription(const SGatewayUrl& url);
    // One action without in arguments; false, with the problem said, when no SOAP answer came.
    bool Call(const SGatewayDescription::SService& service, const char* action,
              SSoapMessage& reply);
    // The action's out argument, or false with the problem said.
    bool CallForValue(const SGatewayDescription::SService& service, const char* action,
                      const char* name, std::string& value);
    bool Fail(const std::string& what);
    // The connection's seconds: the gateway's uptime, or the time since this driver first saw
    // the connection up where the gateway reports 0 (speeds are derived from these seconds).
    std::int32_t ConnectionSeconds(std::uint64_t gatewayUptime);

    std::unique_ptr<CHttpExchange> exchange;
    SGatewayDescription description;
    Search searchGateways;
    CCounterUnwrap received;
    CCounterUnwrap sent;
    // The connection's uptime at the last poll, -1 while it was down.
    std::int64_t lastUptime = -1;
    // When the connection was first seen up, for a gateway that reports no uptime of its own.
    std::chrono::steady_clock::time_point upSince;
    bool restartRefused = false;
    std::string problem;
};
