// The telnet scan of ReadUntil over replies of 1, 16 and 256 KiB.
#include "core/RouterDriver.h"
#include "core/RouterSocket.h"

#include <benchmark/benchmark.h>
#include <deque>

namespace {

// Serves one reply in segments of a given size, as TCP hands a long answer over.
class CSegmentSocket : public CRouterSocket
{
public:
    CSegmentSocket(const std::string& reply, std::size_t segment) : text(reply), size(segment) {}

    bool GetAvailable(std::size_t& count) override
    {
        count = std::min(size, text.size() - offset);
        return true;
    }
    long Receive(char* buffer, std::size_t n) override
    {
        text.copy(buffer, n, offset);
        offset += n;
        return static_cast<long>(n);
    }
    std::size_t Send(const char*, std::size_t n) override { return n; }

private:
    const std::string& text;
    std::size_t size;
    std::size_t offset = 0;
};

class CBenchDriver : public CRouterDriver
{
public:
    CBenchDriver()
    {
        SetSleep([](unsigned) {});
    }
    bool Login(const std::string&, const std::string&) override { return true; }
    bool EnterCommandMode() override { return true; }
    bool RestartRouter() override { return true; }
    bool ReadRouterInfo(CRouterInfo&) override { return true; }
};

// A console answer of about `bytes` bytes: status lines, an escaped 255 now and then, the prompt.
std::string MakeReply(std::size_t bytes)
{
    std::string reply;
    const std::string line = "PPP 1: Received            : 123456789 bytes \xff\xff\r\n";
    while (reply.size() + line.size() < bytes)
        reply += line;
    return reply + "> ";
}

void ReadUntilPrompt(benchmark::State& state, std::size_t segment)
{
    const std::string reply = MakeReply(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        CSegmentSocket socket(reply, segment);
        CBenchDriver driver;
        driver.Attach(&socket);
        std::string received;
        const bool found = driver.ReadUntil(received, "> ", 100000, 0);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(reply.size()));
}

void BM_ReadUntilOneRead(benchmark::State& state)
{
    ReadUntilPrompt(state, static_cast<std::size_t>(-1));
}

void BM_ReadUntilTcpSegments(benchmark::State& state)
{
    ReadUntilPrompt(state, 1448);
}

} // namespace

BENCHMARK(BM_ReadUntilOneRead)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10);
BENCHMARK(BM_ReadUntilTcpSegments)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10);
