// The telnet channel over a socket that hands out the fuzz bytes in fuzz-chosen chunks.
#include "core/RouterDriver.h"
#include "core/RouterSocket.h"
#include "fuzz/FuzzInput.h"

#include <deque>

namespace {

class CChunkSocket : public CRouterSocket
{
public:
    bool GetAvailable(std::size_t& count) override
    {
        if (unread.empty() && !arrivals.empty()) {
            unread = arrivals.front();
            arrivals.pop_front();
        }
        count = unread.size();
        return true;
    }
    long Receive(char* buffer, std::size_t size) override
    {
        const std::size_t n = std::min(size, unread.size());
        unread.copy(buffer, n);
        unread.erase(0, n);
        return static_cast<long>(n);
    }
    std::size_t Send(const char*, std::size_t size) override { return size; }

    std::deque<std::string> arrivals;
    std::string unread;
};

class CChannelOnly : public CRouterDriver
{
public:
    CChannelOnly()
    {
        SetSleep([](unsigned) {});
    }
    bool Login(const std::string&, const std::string&) override { return true; }
    bool EnterCommandMode() override { return true; }
    bool RestartRouter() override { return true; }
    bool ReadRouterInfo(CRouterInfo&) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzInput input(data, size);
    const std::string expected = input.Bytes(input.Byte() % 4);
    CChunkSocket socket;
    while (!input.Empty())
        socket.arrivals.push_back(input.Chunk());

    CChannelOnly driver;
    driver.Attach(&socket);
    if (!driver.ReadBanner())
        return 0;
    std::string reply;
    for (int i = 0; i < 4 && driver.ReadUntil(reply, expected, 3, 0); ++i)
        driver.SendText(reply.substr(0, 16), true, false, false, true);
    return 0;
}
