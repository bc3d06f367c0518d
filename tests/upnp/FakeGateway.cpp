/*
 * Plays a UPnP Internet gateway over HTTP on the loopback address, answering from a state that
 * tests can change while it runs. One thread accepts connections and gives each its own thread,
 * which reads a single request, builds the answer and sends it. The state, the override and the
 * list of actions share one lock, held while an answer is built but not while it is sent, so a
 * reply that hangs blocks nobody else. Every wait watches the stopping flag, which lets the
 * destructor join all the threads.
 */
#include "tests/upnp/FakeGateway.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The longest a quiet wait takes to notice the stopping flag, and so roughly what each one adds to
// the destructor's time.
constexpr int kPollMs = 20;
constexpr int kDripPauseMs = 5;
// Checked before each read, not after, so a request can pass it by almost one buffer: 65,535 bytes
// held plus 4,096 read make 69,631.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;

// False means stopping or a failed poll. A connection the peer has closed counts as readable: the
// recv that follows reports the end.
bool WaitReadable(int fd, const std::atomic<bool>& stopping)
{
    while (!stopping.load()) {
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, kPollMs);
        if (ready > 0)
            return true;
        if (ready < 0)
            return false;
    }
    return false;
}

bool SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL a client that
        // has already gone would end the whole test process with SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The leading line break ties the match to the start of a header line, so the request line is
// never searched. The name must be spelled in the case the client sends. For the last header the
// second find gives npos, and substr then stops at the end of the head.
std::string HeaderValue(const std::string& head, const std::string& name)
{
    const std::size_t at = head.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return std::string();
    const std::size_t start = head.find_first_not_of(' ', at + name.size() + 3);
    return head.substr(start, head.find("\r\n", start) - start);
}

} // namespace

CFakeGateway::CFakeGateway()
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still 0 at bind, so the system picks a free one and getsockname reads it back;
    // gateways can thus run side by side. If a step fails, no thread is started.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    port = ntohs(address.sin_port);
    acceptThread = std::thread([this] { AcceptLoop(); });
}

CFakeGateway::~CFakeGateway()
{
    // The order matters: the flag ends the waits, the accept thread is joined before the loop
    // because it alone adds to the clients, and the listener is closed once nothing polls it.
    stopping = true;
    if (acceptThread.joinable())
        acceptThread.join();
    for (std::thread& client : clients)
        client.join();
    if (listener >= 0)
        close(listener);
}

std::string CFakeGateway::DescriptionUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port) + "/rootDesc.xml";
}

// The change runs under the lock, so an answer sees all of it or nothing. It must not call the
// gateway's other locking methods, as the mutex is not recursive.
void CFakeGateway::Change(const std::function<void(SState&)>& change)
{
    std::lock_guard<std::mutex> hold(lock);
    change(state);
}

void CFakeGateway::SetOverride(Override answer)
{
    std::lock_guard<std::mutex> hold(lock);
    overrideAnswer = std::move(answer);
}

std::vector<std::string> CFakeGateway::Actions() const
{
    std::lock_guard<std::mutex> hold(lock);
    return actions;
}

void CFakeGateway::AcceptLoop()
{
    while (WaitReadable(listener, stopping)) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Finished threads stay in the list until the destructor joins them.
        clients.emplace_back([this, client] {
            Serve(client);
            close(client);
        });
    }
}

void CFakeGateway::Serve(int client)
{
    SRequest request;
    if (!ReadRequest(client, request))
        return;
    // Counted before the reply goes out, so a client holding its answer has already been counted.
    ++requests;
    Play(client, Answer(request));
}

bool CFakeGateway::ReadRequest(int client, SRequest& request)
{
    std::string received;
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    while (received.size() < kMaxRequestBytes && WaitReadable(client, stopping)) {
        char buffer[4096];
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        received.append(buffer, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos) {
            headEnd = received.find("\r\n\r\n");
            // Needed because wanted is still 0 here: the size check below would otherwise end the
            // loop with half a head.
            if (headEnd == std::string::npos)
                continue;
            const std::string length = HeaderValue(received.substr(0, headEnd), "Content-Length");
            // With the blank line at 120 and a Content-Length of 300, the request is whole at 120
            // + 4 + 300 = 424 bytes. Without the header it ends with its head.
            wanted = headEnd + 4 + (length.empty() ? 0 : std::stoul(length));
        }
        if (received.size() >= wanted)
            break;
    }
    if (headEnd == std::string::npos || received.size() < wanted)
        return false;
    const std::string head = received.substr(0, headEnd);
    const std::size_t space = head.find(' ');
    request.method = head.substr(0, space);
    // In "POST /ctl/Conn HTTP/1.1" the spaces are at 4 and 14, so the path is the 14 - 4 - 1 = 9
    // characters from 5.
    request.path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
    request.soapAction = HeaderValue(head, "SOAPAction");
    // The quotes go so that the text after '#' is the bare action name Answer compares.
    if (request.soapAction.size() >= 2 && request.soapAction.front() == '"')
        request.soapAction = request.soapAction.substr(1, request.soapAction.size() - 2);
    request.body = received.substr(headEnd + 4);
    return true;
}

CFakeGateway::SReply CFakeGateway::Answer(const SRequest& request)
{
    std::lock_guard<std::mutex> hold(lock);
    const std::size_t hash = request.soapAction.find('#');
    const std::string action =
        hash == std::string::npos ? std::string() : request.soapAction.substr(hash + 1);
    // Noted before the override and the faults have their say, so refused actions are listed too.
    if (!action.empty())
        actions.push_back(action);
    SReply reply;
    // An override that returns false may still have set the mode: only the bytes are replaced
    // below, so a built-in answer can be made to hang or drip. It runs under the lock and must not
    // call Change or Actions.
    if (overrideAnswer && overrideAnswer(request, reply))
        return reply;
    if (request.method == "GET") {
        reply.bytes = HttpReply(200, Description(state.connectionService));
        return reply;
    }
    const auto fault = state.faults.find(action);
    if (fault != state.faults.end()) {
        reply.bytes = HttpReply(500, SoapFault(fault->second));
        return reply;
    }
    const std::string service = request.soapAction.substr(0, hash);
    // Stays empty for ForceTermination and RequestConnection, which succeed without values and
    // leave the state as it is; a test that wants the status to follow uses Change.
    std::vector<std::pair<std::string, std::string>> values;
    if (action == "GetStatusInfo")
        values = {{"NewConnectionStatus", state.status},
                  {"NewLastConnectionError", "ERROR_NONE"},
                  {"NewUptime", state.uptime}};
    else if (action == "GetExternalIPAddress")
        values = {{"NewExternalIPAddress", state.externalAddress}};
    else if (action == "GetCommonLinkProperties")
        values = {{"NewWANAccessType", "Cable"},
                  {"NewLayer1UpstreamMaxBitRate", state.upBits},
                  {"NewLayer1DownstreamMaxBitRate", state.downBits},
                  {"NewPhysicalLinkStatus", "Up"}};
    else if (action == "GetTotalBytesReceived")
        values = {{"NewTotalBytesReceived", state.received}};
    else if (action == "GetTotalBytesSent")
        values = {{"NewTotalBytesSent", state.sent}};
    else if (action != "ForceTermination" && action != "RequestConnection") {
        reply.bytes = HttpReply(500, SoapFault(401));
        return reply;
    }
    reply.bytes = HttpReply(200, SoapValues(action, service, values));
    return reply;
}

// The mode decides what follows the bytes. Whole ends the stream at once, Hang keeps it open in
// silence, and Drip keeps sending single bytes, so a timeout that restarts with each byte received
// never expires. Drip also ends when the client leaves.
void CFakeGateway::Play(int client, const SReply& reply)
{
    if (!SendAll(client, reply.bytes))
        return;
    switch (reply.mode) {
    case SReply::EMode::Whole:
        shutdown(client, SHUT_WR);
        return;
    case SReply::EMode::Hang:
        while (!stopping.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        return;
    case SReply::EMode::Drip:
        while (!stopping.load() && SendAll(client, "x"))
            std::this_thread::sleep_for(std::chrono::milliseconds(kDripPauseMs));
        return;
    }
}

std::string CFakeGateway::HttpReply(int status, const std::string& body, bool chunked)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) +
                       (status == 200 ? " OK" : " Internal Server Error") +
                       "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nConnection: close\r\n";
    if (!chunked)
        return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string chunks;
    // Chunk sizes are hexadecimal: a body of 250 bytes goes out as 64, 64 and 32, then the closing
    // 0.
    for (std::size_t at = 0; at < body.size(); at += 100) {
        const std::string piece = body.substr(at, 100);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", piece.size());
        chunks += std::string(size) + "\r\n" + piece + "\r\n";
    }
    return head + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n";
}

std::string CFakeGateway::Description(const std::string& connectionService)
{
    return "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
           "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
           "<friendlyName>Fake Gateway</friendlyName><modelName>FG-1</modelName>"
           "<deviceList><device>"
           "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
           "<friendlyName>WANDevice</friendlyName><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>"
           "<SCPDURL>/WANCfg.xml</SCPDURL><controlURL>/ctl/CmnIfCfg</controlURL>"
           "<eventSubURL>/evt/CmnIfCfg</eventSubURL></service></serviceList>"
           "<deviceList><device>"
           "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
           "<serviceList><service><serviceType>" +
           connectionService +
           "</serviceType><serviceId>urn:upnp-org:serviceId:WANConn1</serviceId>"
           "<SCPDURL>/WANCn.xml</SCPDURL><controlURL>/ctl/Conn</controlURL>"
           "<eventSubURL>/evt/Conn</eventSubURL></service></serviceList>"
           "</device></deviceList></device></deviceList></device></root>\r\n";
}

// Values are written in the order given and without escaping, so they must already be valid XML
// text.
std::string CFakeGateway::SoapValues(const std::string& action, const std::string& service,
                                     const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string body = "<?xml version=\"1.0\"?>\r\n<s:Envelope "
                       "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                       "<u:" +
                       action + "Response xmlns:u=\"" + service + "\">";
    for (const auto& [name, value] : values)
        body += "<" + name + ">" + value + "</" + name + ">";
    return body + "</u:" + action + "Response></s:Body></s:Envelope>\r\n";
}

// Only errorCode varies between faults; the other texts are fixed, so a client can tell them apart
// by that number alone.
std::string CFakeGateway::SoapFault(int code)
{
    return "<?xml version=\"1.0\"?>\r\n<s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><s:Fault>"
           "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
           "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
           std::to_string(code) +
           "</errorCode><errorDescription>Refused</errorDescription></UPnPError></detail>"
           "</s:Fault></s:Body></s:Envelope>\r\n";
}
