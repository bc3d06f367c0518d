// The prompt wait of ReadUntil (telnet scan and prompt search) over replies of 1 KiB to 1 MiB,
// read whole, in TCP segments and one byte per read: the cost must stay linear in the size.
#include "core/RouterDriver.h"
#include "tests/support/ScriptedSocket.h"

#include <benchmark/benchmark.h>

namespace {

class CBenchDriver : public CRouterDriver
{
public:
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
        state.PauseTiming();
        CScriptedSocket socket;
        socket.SetPieceSize(segment);
        socket.Greet(reply);
        CBenchDriver driver;
        driver.Attach(&socket);
        std::string received;
        state.ResumeTiming();
        const bool found = driver.ReadUntil(received, "> ", CRouterDriver::kPromptAttempts,
                                            CRouterDriver::kPromptDelayMs);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(reply.size()));
}

void BM_ReadUntilOneRead(benchmark::State& state)
{
    ReadUntilPrompt(state, 0);
}

void BM_ReadUntilTcpSegments(benchmark::State& state)
{
    ReadUntilPrompt(state, 1448);
}

void BM_ReadUntilOneBytePerRead(benchmark::State& state)
{
    ReadUntilPrompt(state, 1);
}

} // namespace

BENCHMARK(BM_ReadUntilOneRead)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10);
BENCHMARK(BM_ReadUntilTcpSegments)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10);
// 64 KiB to 1 MiB in single bytes: sixteen times the bytes must cost about sixteen times as much.
BENCHMARK(BM_ReadUntilOneBytePerRead)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20);
