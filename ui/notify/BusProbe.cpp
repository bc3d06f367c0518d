/*
 * Walks the entries of a D-Bus address, connects to the first one of a kind it speaks and waits
 * for one line in reply to the start of an authentication. Split and Unescape take an entry apart,
 * and AwaitAnswer does the talking on the connected descriptor. Run turns its timeout into a
 * single deadline, so time used up by connecting is no longer there for the exchange. A failed
 * connection ends the run as Silent; later entries are not tried.
 */
#include "ui/notify/BusProbe.h"

#include "platform/LocalSocket.h"
#include "platform/TcpSocket.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Parameters = std::map<std::string, std::string>;

// The first answer of a bus to an authentication ends with this.
constexpr std::string_view kLineEnd = "\r\n";
// A peer that sends more than this without a line end counts as answering too, which keeps the
// collected text bounded.
constexpr std::size_t kMaxAnswer = 512;

// One value of an address, its %xx escapes undone.
std::string Unescape(const std::string& text)
{
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Two characters must follow the percent sign; an escape cut short by the end of the text
        // is kept as it stands. "%2Ftmp" becomes "/tmp".
        if (text[at] == '%' && at + 2 < text.size()) {
            const std::string hex = text.substr(at + 1, 2);
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() == 2 && end == hex.c_str() + 2) {
                plain += static_cast<char>(value);
                at += 2;
                continue;
            }
        }
        plain += text[at];
    }
    return plain;
}

// "kind:key=value,key=value" into its kind and parameters.
std::string Split(const std::string& entry, Parameters& parameters)
{
    // Without a colon the kind is empty, which matches no branch in Run, so the entry is passed
    // over.
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos)
        return {};
    std::size_t at = colon + 1;
    while (at < entry.size()) {
        std::size_t comma = entry.find(',', at);
        if (comma == std::string::npos)
            comma = entry.size();
        const std::string pair = entry.substr(at, comma - at);
        const std::size_t equals = pair.find('=');
        // Values are unescaped only after the splitting, so an escaped comma (%2c) stays part of
        // its value. A pair without '=' is dropped, and a repeated key keeps its last value.
        if (equals != std::string::npos)
            parameters[pair.substr(0, equals)] = Unescape(pair.substr(equals + 1));
        at = comma + 1;
    }
    return entry.substr(0, colon);
}

// Gives 0 once the deadline has passed, never a negative number, which poll would take as a wait
// without end.
int RemainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Sends the start of an EXTERNAL authentication on the connected `fd` and waits for the first
// line back.
CBusProbe::EResult AwaitAnswer(int fd, Clock::time_point deadline, int cancelDescriptor)
{
    std::string uid = std::to_string(::geteuid());
    // The protocol wants one zero byte ahead of the first command.
    std::string request(1, '\0');
    request += "AUTH EXTERNAL ";
    // The user id travels as the hex codes of its decimal digits: 1000 becomes 31303030.
    for (const char digit : uid) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(digit));
        request += hex;
    }
    request += kLineEnd;
    std::size_t sent = 0;
    std::string answer;
    for (;;) {
        // Waits for room to write until the whole request is out, and only then for input. Without
        // a cancel descriptor the second entry is left out by the count passed to poll.
        pollfd watched[2] = {{fd, static_cast<short>(sent < request.size() ? POLLOUT : POLLIN), 0},
                             {cancelDescriptor, POLLIN, 0}};
        // The time left is worked out anew on each pass, so interruptions and partial sends do not
        // stretch the wait.
        const int ready = ::poll(watched, cancelDescriptor >= 0 ? 2 : 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return CBusProbe::EResult::Silent;
        if (cancelDescriptor >= 0 && watched[1].revents != 0)
            return CBusProbe::EResult::Cancelled;
        if (sent < request.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error here instead of a SIGPIPE,
            // which would by default end the program.
            const ssize_t n =
                ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return CBusProbe::EResult::Silent;
            sent += n > 0 ? static_cast<std::size_t>(n) : 0;
            continue;
        }
        char chunk[128];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // Zero bytes mean that the peer closed the connection before a whole line came.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return CBusProbe::EResult::Silent;
        if (n > 0)
            answer.append(chunk, static_cast<std::size_t>(n));
        // Any whole line is an answer: OK, or a refusal that Qt's own mechanisms may get past.
        if (answer.find(kLineEnd) != std::string::npos || answer.size() > kMaxAnswer)
            return CBusProbe::EResult::Answers;
    }
}

} // namespace

CBusProbe::EResult CBusProbe::Run(int timeoutMs, int cancelDescriptor) const
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t start = 0;
    // An empty address makes one pass with an empty entry and ends as CannotTell.
    while (start <= address.size()) {
        std::size_t end = address.find(';', start);
        if (end == std::string::npos)
            end = address.size();
        Parameters parameters;
        const std::string kind = Split(address.substr(start, end - start), parameters);
        start = end + 1;
        if (kind == "unix" && (parameters.count("path") || parameters.count("abstract"))) {
            // An abstract name is marked by a leading zero byte, as Linux has it; a path wins
            // where both are given.
            const std::string path = parameters.count("path")
                                         ? parameters["path"]
                                         : std::string(1, '\0') + parameters["abstract"];
            CLocalSocket socket;
            if (!socket.Connect(path, RemainingMs(deadline), cancelDescriptor))
                return EResult::Silent;
            return AwaitAnswer(socket.Descriptor(), deadline, cancelDescriptor);
        }
        if (kind == "tcp" && parameters.count("host") && parameters.count("port")) {
            char* rest = nullptr;
            const unsigned long port = std::strtoul(parameters["port"].c_str(), &rest, 10);
            // An empty port parses as 0 and is refused along with trailing characters and numbers
            // above 65535.
            if (*rest != '\0' || port == 0 || port > 65535)
                return EResult::Silent;
            CTcpSocket socket;
            if (!socket.Connect(parameters["host"], static_cast<unsigned short>(port),
                                RemainingMs(deadline), cancelDescriptor))
                return EResult::Silent;
            return AwaitAnswer(socket.Descriptor(), deadline, cancelDescriptor);
        }
    }
    return EResult::CannotTell;
}

std::string CBusProbe::SessionAddress()
{
    if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS"); set && *set)
        return set;
    // Only an absolute directory is considered, and the file in it must be a socket, so a leftover
    // plain file yields no address.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return {};
    const std::string bus = std::string(runtime) + "/bus";
    struct stat info
    {
    };
    if (::stat(bus.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return {};
    return "unix:path=" + bus;
}
