/*
 * Reads and restarts an Internet gateway through SOAP actions, each sent as an HTTP request over
 * the session's socket. Locate comes first: it creates the exchange and fills the description,
 * from which the polls and the restart take their service types and control URLs. A poll asks for
 * the connection's status, then the address, link rates and byte counters, and hands the figures
 * to the router record. Between polls the driver keeps the last uptime and the two counter
 * unwrappers, which tell a wrapped counter from a new connection. Failures leave their words in
 * `problem`.
 */
#include "upnp/IgdDriver.h"

#include "core/DecimalText.h"
#include "core/RouterInfo.h"
#include "core/RouterSocket.h"
#include "upnp/GatewayUrl.h"

#include <limits>

namespace {

constexpr int kHttpOk = 200;
constexpr char kHttpScheme[] = "http://";

// Strips spaces and tabs only, so a line break stays. A text of blanks alone gives an empty one;
// in " 12\t" first is 1 and the last kept character is at 2, which leaves "12".
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A host alone, or a host and a decimal port; the port 0 when none is given.
bool SplitHostPort(const std::string& address, std::string& host, unsigned short& port)
{
    port = 0;
    const std::size_t colon = address.rfind(':');
    // The two searches agree only when there is exactly one colon: "router:5000" is split, while
    // "fe80::1" is taken whole as the host.
    if (colon == std::string::npos || address.find(':') != colon) {
        host = address; // no port, or an IPv6 address
        return !host.empty();
    }
    std::uint64_t value = 0;
    // Port 0 is refused because the caller reads 0 as "no port given".
    if (!CIgdDriver::ParseFigure(address.substr(colon + 1), value) || value == 0 || value > 65535)
        return false;
    host = address.substr(0, colon);
    port = static_cast<unsigned short>(value);
    return !host.empty();
}

} // namespace

CIgdDriver::CIgdDriver()
    : searchGateways([] { return CGatewayDiscovery::Search(CGatewayDiscovery::kSearchMs, -1); })
{
}

CIgdDriver::~CIgdDriver() = default;

bool CIgdDriver::Login(const std::string&, const std::string&)
{
    return true;
}

// The constant false lets callers record the problem and leave in one statement, or end an `||`
// chain with it.
bool CIgdDriver::Fail(const std::string& what)
{
    problem = what;
    return false;
}

// `value` is written only on success. The bound is the signed 64-bit maximum, because a negative
// result marks a refused text; larger counters are refused although `value` is unsigned.
bool CIgdDriver::ParseFigure(const std::string& text, std::uint64_t& value)
{
    const std::int64_t figure =
        decimal_text::Parse(Trimmed(text), std::numeric_limits<std::int64_t>::max());
    if (figure < 0)
        return false;
    value = static_cast<std::uint64_t>(figure);
    return true;
}

std::string CIgdDriver::RateText(const std::string& bitsPerSecond)
{
    std::uint64_t bits = 0;
    if (!ParseFigure(bitsPerSecond, bits)) {
        // Digits too many for 64 bits are a rate beyond any the record holds, too.
        const std::string figure = Trimmed(bitsPerSecond);
        // ParseFigure refuses both words and oversized numbers, and this tells them apart: twenty
        // nines give 2097151, while "n/a" or an empty text gives 0.
        const bool digits =
            !figure.empty() && figure.find_first_not_of("0123456789") == std::string::npos;
        return std::to_string(digits ? kLargestKilobits : 0);
    }
    // The division drops the remainder: 50000999 bits per second become 50000.
    const std::uint64_t kilobits = bits / kBitsPerKilobit;
    // The cap is 2147483647 / 1024 = 2097151. One kilobit more, times 1024, would be 2147483648
    // and no longer fit a signed 32-bit field.
    return std::to_string(kilobits > static_cast<std::uint64_t>(kLargestKilobits)
                              ? kLargestKilobits
                              : static_cast<std::int64_t>(kilobits));
}

bool CIgdDriver::Locate(const std::string& address)
{
    if (socket == nullptr)
        return Fail("no socket");
    // The exchange keeps a reference to the socket, so the socket must outlive its use. Call takes
    // a null exchange as the sign that Locate has not got this far.
    exchange = std::make_unique<CHttpExchange>(*socket);
    SGatewayUrl url;
    return FindDescriptionUrl(Trimmed(address), url) && ReadDescription(url);
}

// A full URL is used as given, without a search. A host, with or without a port, picks among the
// gateways found, and an empty address accepts whichever gateway answered, provided it is the only
// one.
bool CIgdDriver::FindDescriptionUrl(const std::string& address, SGatewayUrl& url)
{
    // The size less one leaves out the terminating null, so the first 7 characters are compared,
    // with case. A shorter or empty address simply compares unequal.
    if (address.compare(0, sizeof kHttpScheme - 1, kHttpScheme) == 0) {
        if (!SGatewayUrl::Parse(address, url))
            return Fail("the address is not a usable http:// URL");
        return true;
    }
    std::string host;
    unsigned short port = 0;
    // This comes before the search, so that a malformed address fails without waiting for gateways
    // to answer.
    if (!address.empty() && !SplitHostPort(address, host, port))
        return Fail("the address is neither HOST, HOST:PORT nor a description URL");
    std::vector<SFoundGateway> found = searchGateways();
    if (!address.empty())
        found = CGatewayDiscovery::AtHost(found, host, port);
    if (found.empty())
        return Fail(address.empty() ? "no gateway answered the search"
                                    : "no gateway at " + address + " answered the search");
    // No gateway is picked by order of arrival; the labels in the message show what the address
    // can name.
    if (found.size() > 1)
        return Fail("several gateways answered: " + CGatewayDiscovery::Labels(found) +
                    "; the address names one");
    return SGatewayUrl::Parse(found.front().descriptionUrl, url) ||
           Fail("the gateway's description URL is not usable");
}

bool CIgdDriver::ReadDescription(const SGatewayUrl& url)
{
    const CHttpExchange::EResult result = exchange->Get(url, PromptWait());
    if (result != CHttpExchange::EResult::Done)
        return Fail(std::string("description: ") + CHttpExchange::Describe(result));
    // Done means only that an answer came, so the status needs a check of its own before the body
    // is parsed.
    if (exchange->Answer().Status() != kHttpOk)
        return Fail("description: HTTP status " + std::to_string(exchange->Answer().Status()));
    switch (SGatewayDescription::Parse(exchange->Answer().Body(), url, description)) {
    case SGatewayDescription::EParse::Ok:
        return true;
    case SGatewayDescription::EParse::NotAGateway:
        return Fail("description: no WAN connection service or no WANCommonInterfaceConfig");
    case SGatewayDescription::EParse::Unsafe:
        break;
    }
    return Fail("description: a service type or control URL that is unsafe or on another host");
}

// True means that a SOAP answer came, not that the gateway agreed: a fault also returns true, and
// the caller has to look at `reply.outcome`.
bool CIgdDriver::Call(const SGatewayDescription::SService& service, const char* action,
                      SSoapMessage& reply)
{
    if (!exchange)
        return Fail("no gateway located");
    const CHttpExchange::EResult result =
        exchange->Post(service.control, SSoapMessage::ActionHeader(service.type, action),
                       SSoapMessage::Envelope(service.type, action), PromptWait());
    if (result != CHttpExchange::EResult::Done)
        return Fail(std::string(action) + ": " + CHttpExchange::Describe(result));
    reply = SSoapMessage::Read(exchange->Answer().Status(), exchange->Answer().Body());
    if (reply.outcome == SSoapMessage::EOutcome::Unusable)
        return Fail(std::string(action) + ": not a SOAP answer (HTTP status " +
                    std::to_string(exchange->Answer().Status()) + ")");
    return true;
}

// Stricter than Call: a fault or a missing argument is a failure here, so it suits figures that a
// poll cannot do without.
bool CIgdDriver::CallForValue(const SGatewayDescription::SService& service, const char* action,
                              const char* name, std::string& value)
{
    SSoapMessage reply;
    if (!Call(service, action, reply))
        return false;
    if (reply.outcome == SSoapMessage::EOutcome::Fault)
        return Fail(std::string(action) + ": SOAP fault " + std::to_string(reply.faultCode));
    return reply.Value(name, value) || Fail(std::string(action) + ": no " + name);
}

bool CIgdDriver::ReadRouterInfo(CRouterInfo& info)
{
    SSoapMessage statusReply;
    std::string status;
    if (!Call(description.connection, "GetStatusInfo", statusReply))
        return false;
    if (statusReply.outcome == SSoapMessage::EOutcome::Fault)
        return Fail("GetStatusInfo: SOAP fault " + std::to_string(statusReply.faultCode));
    if (!statusReply.Value("NewConnectionStatus", status))
        return Fail("GetStatusInfo: no NewConnectionStatus");
    // Only the exact word counts as up; a state such as "Connecting" is recorded as offline.
    if (Trimmed(status) != kConnected) {
        lastUptime = -1; // the next connection starts its totals and its clock anew
        problem.clear();
        return info.UpdateOffline(std::string(), std::string(), -1);
    }
    // A gateway that keeps no uptime reports 0 or nothing.
    std::string uptimeText;
    std::uint64_t uptime = 0;
    if (!statusReply.Value("NewUptime", uptimeText) || !ParseFigure(uptimeText, uptime))
        uptime = 0;
    // This must run before lastUptime is updated below, because a negative lastUptime is how it
    // recognises the first poll of a connection.
    const std::int32_t seconds = ConnectionSeconds(uptime);

    // Optional figures: a gateway that refuses to tell its external address or its link rates
    // is still online (no address, rates of 0).
    std::string address;
    SSoapMessage addressReply;
    // A fault passes and leaves the address empty, but no SOAP answer at all ends the poll.
    if (!Call(description.connection, "GetExternalIPAddress", addressReply))
        return false;
    addressReply.Value("NewExternalIPAddress", address);
    address = Trimmed(address);
    if (address == kNoAddress)
        address.clear();
    std::string downBits;
    std::string upBits;
    SSoapMessage linkReply;
    if (!Call(description.interfaceConfig, "GetCommonLinkProperties", linkReply))
        return false;
    // The results are not checked: a missing rate leaves its text empty, which RateText turns into
    // "0".
    linkReply.Value("NewLayer1DownstreamMaxBitRate", downBits);
    linkReply.Value("NewLayer1UpstreamMaxBitRate", upBits);

    std::string rxText;
    std::string txText;
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
    // The second action is not sent when the first fails, so `problem` names the one that went
    // wrong.
    if (!CallForValue(description.interfaceConfig, "GetTotalBytesReceived", "NewTotalBytesReceived",
                      rxText) ||
        !CallForValue(description.interfaceConfig, "GetTotalBytesSent", "NewTotalBytesSent",
                      txText))
        return false;
    if (!ParseFigure(rxText, rx) || !ParseFigure(txText, tx))
        return Fail("the byte counters are no figures");

    // A decrease while the uptime goes on is a wrap; a new connection starts the totals anew.
    const bool sameConnection = lastUptime >= 0 && seconds >= lastUptime;
    // The uptime and both counters move on only here, after the required answers have come, so a
    // failed poll leaves them as the last good one did.
    lastUptime = seconds;
    const std::int64_t receivedTotal = received.Next(rx, sameConnection);
    const std::int64_t sentTotal = sent.Next(tx, sameConnection);
    problem.clear();
    return info.UpdateOnline(seconds, seconds, RateText(downBits), RateText(upBits),
                             std::to_string(receivedTotal), std::to_string(sentTotal), address,
                             std::string(), std::string(), -1);
}

std::int32_t CIgdDriver::ConnectionSeconds(std::uint64_t gatewayUptime)
{
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    // While the connection stays up, lastUptime is 0 or more and the start time is kept. That is
    // why -1 and not 0 marks a connection that is down: the first poll of a gateway without an
    // uptime may well yield 0 seconds.
    if (lastUptime < 0)
        upSince = socket->Now();
    // With upSince set at the first poll, a poll 30 s later gives 30; fractions of a second are
    // dropped.
    if (gatewayUptime == 0)
        gatewayUptime = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(socket->Now() - upSince).count());
    // Beyond 68 years: the top.
    return static_cast<std::int32_t>(gatewayUptime > kLargest ? kLargest : gatewayUptime);
}

// Ends the connection and asks for a new one. Without a SOAP answer it returns false but leaves
// restartRefused alone, so a later call may try again; only a fault to ForceTermination stops
// further attempts.
bool CIgdDriver::RestartRouter()
{
    // A gateway that refused once is not asked again in this session.
    if (restartRefused)
        return false;
    SSoapMessage reply;
    if (!Call(description.connection, "ForceTermination", reply))
        return false;
    if (reply.outcome == SSoapMessage::EOutcome::Fault) {
        restartRefused = true;
        return Fail("ForceTermination: refused (SOAP fault " + std::to_string(reply.faultCode) +
                    ")");
    }
    // The gateway may dial again of its own accord; the request says so where it does not.
    if (!Call(description.connection, "RequestConnection", reply))
        return false;
    // A fault to RequestConnection still counts as success, since the gateway has already accepted
    // the termination.
    return true;
}
