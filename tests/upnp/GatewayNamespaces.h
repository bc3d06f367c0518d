#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Three network namespaces of the test's own, made with iproute2 and removed at the end even
// when the test fails: "gateway" with an external link to "ISP" and an internal one to "LAN".
// Debian's miniupnpd runs in "gateway"; the monitor's code runs in "LAN" (the test's main
// thread enters it, and the threads it starts follow). Addresses exist only inside them.
class CGatewayNamespaces
{
public:
    static constexpr char kGatewayLan[] = "192.168.77.1";
    static constexpr char kLanAddress[] = "192.168.77.2";
    static constexpr char kGatewayExternal[] = "10.77.0.1";
    static constexpr char kIspAddress[] = "10.77.0.2";

    // Empty when namespaces can be made here; otherwise why not (for GTEST_SKIP).
    static std::string WhyUnavailable();

    CGatewayNamespaces();
    ~CGatewayNamespaces();
    CGatewayNamespaces(const CGatewayNamespaces&) = delete;
    CGatewayNamespaces& operator=(const CGatewayNamespaces&) = delete;

    bool Ready() const { return ready; }
    // Starts a daemon on the gateway's internal interface at that HTTP port; its process id.
    pid_t StartDaemon(unsigned short httpPort, const std::string& friendlyName);
    void StopDaemon(pid_t daemon);
    // Waits until the daemon answers HTTP on its port (from the LAN).
    bool WaitForDaemon(unsigned short httpPort);

    // The calling thread's network namespace becomes that one ("gateway", "lan", "isp").
    bool Enter(const std::string& which);
    // Sends `bytes` from the ISP to the gateway's external address (what the gateway receives)
    // or the other way round, over TCP; false when the transfer fails.
    bool Transfer(unsigned long long bytes, bool toGateway);
    // The external interface's counters as the gateway's kernel keeps them.
    bool ExternalCounters(unsigned long long& received, unsigned long long& sent);
    std::string ExternalInterface() const { return prefix + "e0"; }

private:
    std::string Name(const std::string& which) const { return prefix + which; }
    bool Run(const std::vector<std::string>& arguments);

    std::string prefix;
    std::string folder; // the daemons' configuration and lease files
    int originalNamespace = -1;
    bool ready = false;
    std::vector<pid_t> daemons;
};
