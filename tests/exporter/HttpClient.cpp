#include "tests/exporter/HttpClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SendAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        // One send() may take only part of the data, so the loop resumes at `done`. MSG_NOSIGNAL
        // turns a closed peer into an error instead of a SIGPIPE that would end the test process.
        const ssize_t sent = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

std::string ReadToEnd(int fd, int timeoutMs)
{
    // One deadline covers the whole reply, so a server that trickles bytes cannot stretch it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string data;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd watch{fd, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(left)) <= 0)
            break;
        char buffer[16384];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    return data;
}

SHttpResult ParseAnswer(const std::string& data)
{
    SHttpResult result;
    const auto headerEnd = data.find("\r\n\r\n");
    if (data.rfind("HTTP/1.", 0) != 0 || headerEnd == std::string::npos)
        return result;
    result.answered = true;
    // For "HTTP/1.1 404 Not Found" the space is at 8, and atoi() reads 404 from index 9.
    result.status = std::atoi(data.c_str() + data.find(' ') + 1);
    result.headers = data.substr(0, headerEnd);
    result.body = data.substr(headerEnd + 4);
    return result;
}

} // namespace

int CHttpClient::Connect(unsigned short port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

SHttpResult CHttpClient::Exchange(unsigned short port, const std::string& request, int timeoutMs)
{
    const int fd = Connect(port);
    if (fd < 0)
        return SHttpResult();
    // The answer is read even when the server stopped taking the request half-way.
    SendAll(fd, request);
    const std::string data = ReadToEnd(fd, timeoutMs);
    close(fd);
    return ParseAnswer(data);
}

SHttpResult CHttpClient::Get(unsigned short port, const std::string& path, int timeoutMs)
{
    // Without "Connection: close" a server may keep the connection open, and ReadToEnd() would
    // then last the full timeout.
    return Exchange(port,
                    "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                    timeoutMs);
}
