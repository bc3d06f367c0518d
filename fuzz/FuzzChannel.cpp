// The telnet channel over a socket that hands out the fuzz bytes in fuzz-chosen chunks.
#include "core/RouterDriver.h"
#include "fuzz/FuzzInput.h"
#include "tests/support/ScriptedSocket.h"

namespace {

// Stubs out the session steps so that the driver can be created and the inherited channel code
// runs alone: first the banner, then up to four rounds that wait for the expected text and send
// part of the reply back.
class CChannelOnly : public CRouterDriver
{
public:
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
    CScriptedSocket socket;
    // Ends because each chunk uses up its own length byte: 02 61 62 63 arrives as "abc".
    while (!input.Empty())
        socket.Arrive(input.Chunk());

    CChannelOnly driver;
    driver.Attach(&socket);
    if (!driver.ReadBanner())
        return 0;
    std::string reply;
    for (int i = 0; i < 4 && driver.ReadUntil(reply, expected, 3, 0); ++i)
        driver.SendText(reply.substr(0, 16), true, false, false, true);
    return 0;
}
