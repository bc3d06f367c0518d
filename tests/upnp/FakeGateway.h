#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 that plays a UPnP IGD: its description and its SOAP answers
// come from a state that the test changes between polls, and any request can be answered in a
// hostile way instead (a huge body, one that never ends, a fault).
class CFakeGateway
{
public:
    struct SRequest
    {
        std::string method;
        std::string path;
        std::string soapAction; // "urn:...:service:WANIPConnection:1#GetStatusInfo", or empty
        std::string body;
    };
    struct SReply
    {
        enum class EMode
        {
            Whole, // send the bytes, then close
            Hang,  // send the bytes, then keep the connection open, sending nothing
            Drip,  // send the bytes, then one byte every few milliseconds, forever
        } mode = EMode::Whole;
        std::string bytes;
    };
    // What a well-behaved gateway reports; the test changes it.
    struct SState
    {
        std::string connectionService = "urn:schemas-upnp-org:service:WANIPConnection:1";
        std::string status = "Connected";
        std::string uptime = "100";
        std::string externalAddress = "198.51.100.7";
        std::string downBits = "8192000";
        std::string upBits = "1024000";
        std::string received = "1000";
        std::string sent = "500";
        // Actions answered with this UPnP fault code instead.
        std::map<std::string, int> faults;
    };
    // Answers a request in place of the well-behaved gateway; empty: the state answers.
    using Override = std::function<bool(const SRequest&, SReply&)>;

    CFakeGateway();
    ~CFakeGateway();
    CFakeGateway(const CFakeGateway&) = delete;
    CFakeGateway& operator=(const CFakeGateway&) = delete;

    unsigned short Port() const { return port; }
    std::string DescriptionUrl() const;

    void Change(const std::function<void(SState&)>& change);
    void SetOverride(Override answer);
    // The SOAP actions asked so far, in order.
    std::vector<std::string> Actions() const;
    int Requests() const { return requests.load(); }

    // The parts of a well-behaved gateway's answers.
    static std::string HttpReply(int status, const std::string& body, bool chunked = false);
    static std::string Description(const std::string& connectionService);
    static std::string SoapValues(const std::string& action, const std::string& service,
                                  const std::vector<std::pair<std::string, std::string>>& values);
    static std::string SoapFault(int code);

private:
    void AcceptLoop();
    void Serve(int client);
    bool ReadRequest(int client, SRequest& request);
    SReply Answer(const SRequest& request);
    void Play(int client, const SReply& reply);

    int listener = -1;
    unsigned short port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> requests{0};
    mutable std::mutex lock;
    SState state;
    Override overrideAnswer;
    std::vector<std::string> actions;
    std::thread acceptThread;
    std::vector<std::thread> clients;
};
