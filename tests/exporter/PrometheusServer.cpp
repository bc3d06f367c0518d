/*
 * Starts a Prometheus on a loopback port with a configuration written to its own folder, and asks
 * its HTTP API for results. The constructor does not wait for the API to answer, so callers repeat
 * a query until values appear. Query returns the raw JSON body, from which Values picks the
 * numbers.
 */
#include "tests/exporter/PrometheusServer.h"

#include "tests/exporter/HttpClient.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string UrlEncoded(const std::string& text)
{
    std::string encoded;
    // Unsigned, since a negative char would be widened to an int and print as FFFFFFC3 instead of
    // C3. A blank becomes %20.
    for (const unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

} // namespace

CPrometheusServer::CPrometheusServer(const std::string& global, const std::string& scrapeConfigs,
                                     const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [name, content] : files)
        CTempDir::WriteFile(folder.File(name), content);
    // `global` must end with a newline, or the next key would join its last line.
    CTempDir::WriteFile(folder.File("prometheus.yml"),
                        "global:\n" + global + "scrape_configs:\n" + scrapeConfigs);
    apiPort = FreePort();
    // `process` stays null, which Started, Log and Stop allow for.
    if (apiPort == 0)
        return;
    // The member is declared after `folder` and so destroyed first: the server has ended before
    // its folder goes.
    process = std::make_unique<CProgramProcess>(
        kProgram,
        std::vector<std::string>{"--config.file=" + folder.File("prometheus.yml"),
                                 "--storage.tsdb.path=" + folder.File("data"),
                                 "--web.listen-address=127.0.0.1:" + std::to_string(apiPort)});
}

std::string CPrometheusServer::Query(const std::string& expression,
                                     std::optional<double> time) const
{
    std::string path = "/api/v1/query?query=" + UrlEncoded(expression);
    if (time) {
        char at[32];
        std::snprintf(at, sizeof at, "%.3f", *time);
        path += std::string("&time=") + at;
    }
    return CHttpClient::Get(apiPort, path, 5000).body;
}

std::vector<double> CPrometheusServer::Values(const std::string& answer)
{
    std::vector<double> values;
    // Matches "value":[1700000000.5,"125000"] and captures 125000. An error answer or an empty
    // result has no match and gives an empty vector.
    const std::regex value("\"value\":\\[[0-9.]+,\"([^\"]+)\"\\]");
    for (auto it = std::sregex_iterator(answer.begin(), answer.end(), value);
         it != std::sregex_iterator(); ++it)
        values.push_back(std::strtod((*it)[1].str().c_str(), nullptr));
    return values;
}

std::string CPrometheusServer::Targets() const
{
    return CHttpClient::Get(apiPort, "/api/v1/targets", 5000).body;
}

unsigned short CPrometheusServer::FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    unsigned short port = 0;
    // Port 0 lets the kernel choose, and getsockname reads its choice back. The socket never
    // listens or connects, so closing it frees the port at once. A failed bind gives 0.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}
