#pragma once

#include "upnp/HttpAnswer.h"

#include <chrono>
#include <string>

class CRouterSocket;
struct SGatewayUrl;

// One HTTP request and its answer over the session's socket, on a connection of its own that
// ends with the exchange. Every step is bounded: the connect and the send by the socket's
// deadlines, the whole exchange by `wait` on the socket's clock, the answer by CHttpAnswer's
// limits; the session's quit signal ends it at once.
class CHttpExchange
{
public:
    enum class EResult
    {
        Done,         // an answer came, whatever its status
        NoConnection, // the gateway could not be reached
        SendFailed,
        TimedOut,
        TooLarge,
        Malformed,
        Broken, // the connection failed while the answer came
        Quit,
    };

    explicit CHttpExchange(CRouterSocket& channel) : socket(channel) {}

    EResult Get(const SGatewayUrl& url, std::chrono::milliseconds wait);
    // A SOAP request: `action` is the SOAPAction header's value, `body` the envelope.
    EResult Post(const SGatewayUrl& url, const std::string& action, const std::string& body,
                 std::chrono::milliseconds wait);

    const CHttpAnswer& Answer() const { return answer; }
    // What each result is, for messages.
    static const char* Describe(EResult result);

private:
    EResult Exchange(const SGatewayUrl& url, const std::string& request,
                     std::chrono::milliseconds wait);
    EResult Receive(std::chrono::steady_clock::time_point deadline);
    static EResult FromState(CHttpAnswer::EState state);

    CRouterSocket& socket;
    CHttpAnswer answer;
};
