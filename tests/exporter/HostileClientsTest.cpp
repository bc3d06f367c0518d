// The exporter's HTTP server against clients that misbehave: a huge request line, a thousand
// idle connections, a client that sends a byte a second. Others are still served, and the
// server's memory stays within what its limits allow.
#include "tests/exporter/HttpClient.h"
#include "tests/exporter/ProgramProcess.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"
#include "tools/exporter/HttpServer.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kIdleClients = 1000;
constexpr std::size_t kHugeLine = 1 << 20;
// ThreadSanitizer's shadow memory multiplies what a program holds many times over; the memory
// bounds are checked in the other builds.
#if defined(__SANITIZE_THREAD__)
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif
const std::string kMetricsRequest =
    "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// The descriptors this process needs for the idle clients.
void AllowManyDescriptors()
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
    setrlimit(RLIMIT_NOFILE, &files);
}

bool ServesMetrics(unsigned short port)
{
    const SHttpResult result = CHttpClient::Get(port, "/metrics", 3000);
    return result.status == 200 && result.body.find("corvalink_up{") != std::string::npos;
}

// True when the peer has closed the connection (or reset it) within `timeoutMs`.
bool ClosedByPeer(int fd, int timeoutMs)
{
    pollfd watch{fd, POLLIN, 0};
    if (poll(&watch, 1, timeoutMs) <= 0)
        return false;
    char byte = 0;
    return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

class HostileClientsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AllowManyDescriptors();
        ASSERT_TRUE(router.Running());
        CTempDir::WriteFile(
            folder.File("exporter.ini"),
            "[router home]\nmodel = SAR703\naddress = 127.0.0.1:" + std::to_string(router.Port()) +
                "\npassword = secret\ninterval = 1\n");
        exporter = std::make_unique<CExporterProcess>(folder.File("exporter.ini"));
        ASSERT_NE(exporter->Port(), 0);
        ASSERT_TRUE(ServesMetrics(exporter->Port()));
    }

    CSimulatorProcess router{{"--model", "SAR703", "--password", "secret"}};
    CTempDir folder;
    std::unique_ptr<CExporterProcess> exporter;
};

TEST_F(HostileClientsTest, AMegabyteRequestLineIsRefusedWithoutBeingKept)
{
    const long before = exporter->ResidentKiB();
    // Several at once: a server that kept them would grow by megabytes.
    std::vector<std::thread> clients;
    std::atomic<int> refused{0};
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&] {
            const SHttpResult result = CHttpClient::Exchange(
                exporter->Port(), "GET /" + std::string(kHugeLine, 'a') + " HTTP/1.1\r\n\r\n",
                5000);
            if (!result.answered || result.status >= 400)
                ++refused;
        });
    }
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(refused.load(), 8);
    EXPECT_TRUE(ServesMetrics(exporter->Port()));
    if (kMemoryMeasurable) {
        EXPECT_LT(exporter->ResidentKiB() - before, 2048) << "KiB grown";
    }
}

TEST_F(HostileClientsTest, AThousandIdleConnectionsLeaveRoomForAScrape)
{
    const long before = exporter->ResidentKiB();
    std::vector<int> idle;
    for (int i = 0; i < kIdleClients; ++i) {
        const int fd = CHttpClient::Connect(exporter->Port());
        ASSERT_GE(fd, 0) << "connection " << i;
        idle.push_back(fd);
    }
    // Every idle one has been taken in by the server before the scrape comes.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(ServesMetrics(exporter->Port()));
    EXPECT_TRUE(CHttpClient::Get(exporter->Port(), "/").status == 200);
    const long grown = exporter->ResidentKiB() - before;
    // At most each connection's buffer (16 KiB), with room for the allocator's own share.
    if (kMemoryMeasurable) {
        EXPECT_LT(grown, kIdleClients * 16 + 8192) << "KiB grown";
    }
    for (const int fd : idle)
        close(fd);
    EXPECT_TRUE(ServesMetrics(exporter->Port()));
}

TEST_F(HostileClientsTest, AClientSendingAByteASecondHoldsUpNobody)
{
    const int slow = CHttpClient::Connect(exporter->Port());
    ASSERT_GE(slow, 0);
    std::atomic<bool> done{false};
    std::thread dripping([&] {
        for (std::size_t i = 0; i < 4 && !done; ++i) {
            send(slow, kMetricsRequest.data() + i, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(1s);
        }
    });
    for (int i = 0; i < 6; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(ServesMetrics(exporter->Port()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        std::this_thread::sleep_for(500ms);
    }
    done = true;
    dripping.join();
    // The slow one is still being heard: its connection stays open while it sends.
    EXPECT_FALSE(ClosedByPeer(slow, 0));
    close(slow);
}

// The limits themselves, on a server of this process with small ones.
SHttpLimits SmallLimits()
{
    SHttpLimits limits;
    limits.maxConnections = 8;
    limits.maxPerAddress = 3;
    limits.idleTimeoutSeconds = 1;
    limits.requestTimeout = 1500ms;
    limits.connectionMemory = 4096;
    return limits;
}

class HttpLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CListenAddress address;
        ASSERT_TRUE(CListenAddress::Parse("127.0.0.1:0", address));
        std::string error;
        ASSERT_TRUE(server.Start(address, error)) << error;
    }

    CHttpServer server{[] { return std::string("corvalink_up{router=\"r\",model=\"m\"} 1\n"); },
                       SmallLimits()};
};

TEST_F(HttpLimitsTest, AnAddressOverItsLimitIsTurnedAway)
{
    std::vector<int> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(CHttpClient::Connect(server.Port()));
    std::this_thread::sleep_for(200ms);
    const int extra = CHttpClient::Connect(server.Port());
    EXPECT_TRUE(ClosedByPeer(extra, 2000));
    close(extra);
    close(held.back());
    held.pop_back();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(CHttpClient::Get(server.Port(), "/metrics").status, 200);
    for (const int fd : held)
        close(fd);
}

TEST_F(HttpLimitsTest, AnIdleConnectionIsClosedAfterTheTimeout)
{
    const int idle = CHttpClient::Connect(server.Port());
    EXPECT_FALSE(ClosedByPeer(idle, 300));
    EXPECT_TRUE(ClosedByPeer(idle, 3000));
    close(idle);
}

// A byte every 200 ms never trips the idle timeout (1 s); the whole request's time (1.5 s)
// ends it, so slow clients cannot hold the connections for ever.
TEST_F(HttpLimitsTest, ARequestThatTricklesInIsCutOffAtItsWholeTime)
{
    const int slow = CHttpClient::Connect(server.Port());
    ASSERT_GE(slow, 0);
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    for (std::size_t i = 0; i < kMetricsRequest.size() && !closed; ++i) {
        send(slow, kMetricsRequest.data() + i, 1, MSG_NOSIGNAL);
        closed = ClosedByPeer(slow, 200);
        if (std::chrono::steady_clock::now() - start < 1s) {
            EXPECT_FALSE(closed) << "closed before its time, after " << i << " bytes";
        }
    }
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    close(slow);
    EXPECT_EQ(CHttpClient::Get(server.Port(), "/metrics").status, 200);
}

TEST_F(HttpLimitsTest, HeadersBeyondTheBufferAreRefused)
{
    const SHttpResult result = CHttpClient::Exchange(
        server.Port(), "GET /metrics HTTP/1.1\r\nX-Filler: " + std::string(8192, 'x') + "\r\n\r\n",
        3000);
    EXPECT_TRUE(!result.answered || result.status >= 400) << result.status;
    EXPECT_EQ(CHttpClient::Get(server.Port(), "/metrics").status, 200);
}

TEST_F(HttpLimitsTest, OnlyTheTwoPagesExist)
{
    const SHttpResult metrics = CHttpClient::Get(server.Port(), "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.headers.find("Content-Type: text/plain; version=0.0.4; charset=utf-8"),
              std::string::npos)
        << metrics.headers;
    const SHttpResult index = CHttpClient::Get(server.Port(), "/");
    EXPECT_EQ(index.status, 200);
    EXPECT_NE(index.body.find("<a href=\"/metrics\">"), std::string::npos);
    // HEAD is how some checks see that the page is there: the headers of GET, no body.
    const SHttpResult head = CHttpClient::Exchange(
        server.Port(), "HEAD /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 3000);
    EXPECT_EQ(head.status, 200);
    EXPECT_NE(head.headers.find("Content-Type: text/plain; version=0.0.4; charset=utf-8"),
              std::string::npos)
        << head.headers;
    EXPECT_EQ(head.body, "");
    for (const char* path : {"/metrics/", "/favicon.ico", "/metricsx", "/index.html"})
        EXPECT_EQ(CHttpClient::Get(server.Port(), path).status, 404) << path;
    const SHttpResult posted = CHttpClient::Exchange(
        server.Port(),
        "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc",
        3000);
    EXPECT_EQ(posted.status, 404);
}

} // namespace
