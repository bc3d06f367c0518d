#include "upnp/HttpExchange.h"

#include "core/RouterSocket.h"
#include "upnp/GatewayUrl.h"

namespace {

constexpr std::size_t kReceiveChunk = 16 * 1024;
constexpr char kUserAgent[] = "User-Agent: Corvalink UPnP/1.1\r\n";

std::string RequestHead(const char* method, const SGatewayUrl& url)
{
    return std::string(method) + " " + url.path + " HTTP/1.1\r\nHost: " + url.HostAndPort() +
           "\r\n" + kUserAgent + "Connection: close\r\n";
}

// Closes the exchange's connection however the exchange ends.
class CClosing
{
public:
    explicit CClosing(CRouterSocket& socket) : channel(socket) {}
    ~CClosing() { channel.Close(); }
    CClosing(const CClosing&) = delete;
    CClosing& operator=(const CClosing&) = delete;

private:
    CRouterSocket& channel;
};

} // namespace

CHttpExchange::EResult CHttpExchange::Get(const SGatewayUrl& url, std::chrono::milliseconds wait)
{
    return Exchange(url, RequestHead("GET", url) + "\r\n", wait);
}

CHttpExchange::EResult CHttpExchange::Post(const SGatewayUrl& url, const std::string& action,
                                           const std::string& body, std::chrono::milliseconds wait)
{
    const std::string head =
        RequestHead("POST", url) + "Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"" +
        action + "\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return Exchange(url, head + body, wait);
}

CHttpExchange::EResult CHttpExchange::Exchange(const SGatewayUrl& url, const std::string& request,
                                               std::chrono::milliseconds wait)
{
    answer.Reset();
    const auto deadline = socket.Now() + wait;
    CClosing closing(socket);
    if (!socket.Connect(url.host, url.port))
        return EResult::NoConnection;
    if (socket.Send(request.data(), request.size()) != request.size())
        return EResult::SendFailed;
    return Receive(deadline);
}

CHttpExchange::EResult CHttpExchange::Receive(std::chrono::steady_clock::time_point deadline)
{
    char buffer[kReceiveChunk];
    for (;;) {
        std::size_t got = 0;
        switch (socket.Receive(buffer, sizeof buffer, got)) {
        case CRouterSocket::EReceiveResult::Failed:
            return EResult::Broken;
        case CRouterSocket::EReceiveResult::Closed:
            return FromState(answer.Close());
        case CRouterSocket::EReceiveResult::Data:
            if (answer.Feed(buffer, got) != CHttpAnswer::EState::Incomplete)
                return FromState(answer.State());
            continue; // there may be more at once
        case CRouterSocket::EReceiveResult::Nothing:
            break;
        }
        const auto now = socket.Now();
        if (now >= deadline)
            return EResult::TimedOut;
        switch (socket.WaitReadable(deadline - now)) {
        case CRouterSocket::EWaitResult::Quit:
            return EResult::Quit;
        case CRouterSocket::EWaitResult::Failed:
            return EResult::Broken;
        case CRouterSocket::EWaitResult::Ready:
        case CRouterSocket::EWaitResult::TimedOut:
            break;
        }
    }
}

CHttpExchange::EResult CHttpExchange::FromState(CHttpAnswer::EState state)
{
    switch (state) {
    case CHttpAnswer::EState::Complete:
        return EResult::Done;
    case CHttpAnswer::EState::TooLarge:
        return EResult::TooLarge;
    case CHttpAnswer::EState::Malformed:
    case CHttpAnswer::EState::Incomplete:
        break;
    }
    return EResult::Malformed;
}

const char* CHttpExchange::Describe(EResult result)
{
    switch (result) {
    case EResult::Done:
        return "answered";
    case EResult::NoConnection:
        return "no connection to the gateway";
    case EResult::SendFailed:
        return "the request could not be sent";
    case EResult::TimedOut:
        return "no whole answer within the wait";
    case EResult::TooLarge:
        return "the answer is larger than any gateway's";
    case EResult::Malformed:
        return "the answer is not HTTP, or was cut short";
    case EResult::Broken:
        return "the connection broke";
    case EResult::Quit:
        return "ended by the quit";
    }
    return "";
}
