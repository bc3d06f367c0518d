/*
 * A small blocking telnet client for tests, connected over loopback. Received bytes pass from
 * ReadOnce into an untouched record and through Parse, which strips the telnet commands, refuses
 * offers if asked to, and adds the rest to the text that WaitFor searches and Take empties. The
 * waiting methods are loops around ReadOnce with a deadline, and they give up early once the peer
 * has closed.
 */
#include "tests/routersim/TelnetTestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Parse also relies on the order of these values: kWill is the lowest of the four commands that
// carry an option byte.
constexpr unsigned char kIac = 255;
constexpr unsigned char kWill = 251;
constexpr unsigned char kWont = 252;
constexpr unsigned char kDo = 253;
constexpr unsigned char kDont = 254;

long long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    // The steady clock keeps the deadlines right when the system time is changed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace

CTelnetTestClient::CTelnetTestClient(unsigned short port, bool answerOptions)
    : answerOptions(answerOptions)
{
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket >= 0 &&
        connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // A failed connection leaves -1, which Send, ReadOnce and the destructor check before they
        // use the socket.
        close(socket);
        socket = -1;
    }
}

CTelnetTestClient::~CTelnetTestClient()
{
    if (socket >= 0)
        close(socket);
}

void CTelnetTestClient::Send(const std::string& bytes)
{
    if (socket >= 0)
        send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

bool CTelnetTestClient::ReadOnce(int timeoutMs)
{
    if (socket < 0 || closed)
        return false;
    pollfd watch{socket, POLLIN, 0};
    // poll takes a negative timeout as no limit, so it is raised to 0, which only looks at what is
    // already there.
    if (poll(&watch, 1, timeoutMs < 0 ? 0 : timeoutMs) <= 0)
        return false;
    char buffer[4096];
    const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
    // Zero means that the peer closed and a negative value is an error. Both end reading for good.
    if (got <= 0) {
        closed = true;
        return false;
    }
    ++reads;
    const std::string bytes(buffer, static_cast<size_t>(got));
    raw += bytes;
    Parse(bytes);
    return true;
}

void CTelnetTestClient::Parse(const std::string& bytes)
{
    // Puts the unfinished command from the previous read in front. If one read ends in IAC DO and
    // the next begins with the option, the three bytes are handled together here.
    std::string text = partial + bytes;
    partial.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != kIac) {
            data += text[i];
            continue;
        }
        if (i + 1 >= text.size()) {
            partial = text.substr(i);
            return;
        }
        const auto command = static_cast<unsigned char>(text[i + 1]);
        // A doubled IAC stands for one data byte of 255.
        if (command == kIac) {
            data += text[i];
            ++i;
            continue;
        }
        // These codes are dropped along with their IAC and get no answer.
        if (command < kWill) {
            ++i;
            continue;
        }
        if (i + 2 >= text.size()) {
            partial = text.substr(i);
            return;
        }
        const char option = text[i + 2];
        // DO is answered with WONT and WILL with DONT. An incoming WONT or DONT gets no answer, so
        // two sides cannot keep replying to each other.
        if (answerOptions && (command == kDo || command == kWill)) {
            const char answer = static_cast<char>(command == kDo ? kWont : kDont);
            Send(std::string{static_cast<char>(kIac), answer, option});
        }
        // Together with the loop's own step this skips all three bytes.
        i += 2;
    }
}

bool CTelnetTestClient::WaitFor(const std::string& text, int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    // Looks before reading, so text that has already arrived counts even after a close. The whole
    // text is searched each time, which finds a match split over two reads, and it stays in place
    // until Take.
    while (data.find(text) == std::string::npos) {
        const long long left = timeoutMs - MillisecondsSince(start);
        if (left <= 0 || closed)
            return false;
        ReadOnce(static_cast<int>(left));
    }
    return true;
}

void CTelnetTestClient::ReadFor(int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    // Uses up the full time even when data arrives, which lets a test show that nothing more
    // comes.
    for (long long left = timeoutMs; left > 0 && !closed;
         left = timeoutMs - MillisecondsSince(start))
        ReadOnce(static_cast<int>(left));
}

std::string CTelnetTestClient::Take()
{
    std::string taken;
    taken.swap(data);
    return taken;
}

std::string CTelnetTestClient::Exchange(const std::string& line, const std::string& prompt)
{
    // Drops old text first, or a prompt left from before would end the wait at once. After a
    // timeout the caller gets whatever has arrived.
    Take();
    Send(line + "\r\n");
    WaitFor(prompt);
    return Take();
}

bool CTelnetTestClient::WaitForClose(int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    while (!closed) {
        const long long left = timeoutMs - MillisecondsSince(start);
        if (left <= 0)
            return false;
        // Reading is the only way to notice the close, and text that arrives meanwhile is kept for
        // Take.
        ReadOnce(static_cast<int>(left));
    }
    return true;
}
