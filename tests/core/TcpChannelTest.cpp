// The telnet channel over real loopback TCP: against a scripted peer and against two telnet
// servers that nobody here wrote.
#include "core/RouterSocket.h"
#include "tests/core/ChannelDriver.h"
#include "tests/support/FullListener.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TempDir.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/tcp.h> // tcp_info with its segment counts
#include <netinet/in.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this; posix_spawn below passes it on to the servers.
extern char** environ;

namespace {

using Server = CScriptedServer;

// Telnet's command byte. As a separate string it also keeps following letters from being read into
// the hex escape.
const std::string IAC = "\xff";

// A driver whose waits are real, as in the product, but on the 10 ms scale.
class CRealTimeDriver : public CChannelDriver
{
public:
    bool Await(std::string& reply, const std::string& prompt)
    {
        // 300 attempts of 10 ms bound a failing wait at about 3 s.
        return ReadUntil(reply, prompt, 300, 10);
    }
    bool Line(const std::string& line) { return SendText(line, true, false, false, true); }
};

TEST(TcpChannelTest, ScriptedPeerWithChunksOffersEscapesAndACutCommand)
{
    // The first piece ends in a lone IAC, and the rest of that command, DO option 31, comes 30 ms
    // later, so the reader has to keep a half command between reads. The prompt is cut in the same
    // way, into "log" and "in: ". The doubled IAC later stands for one data byte 0xFF.
    Server server({
        Server::Send(IAC + "\xfd\x01" + IAC + "\xfb\x03" + "Welcome" + IAC),
        Server::Pause(30),
        Server::Send("\xfd\x1f\r\nlog"),
        Server::Pause(30),
        Server::Send("in: "),
        Server::Expect("admin\r\n"),
        Server::Send("data " + IAC + IAC + " byte\r\n> "),
        Server::Expect("quit\r\n"),
        Server::Send("bye" + IAC + "\xfa\x1f" + IAC + "\xf0"),
        Server::Close(),
    });
    CRouterSocket socket;
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    CRealTimeDriver driver;
    driver.Attach(&socket);
    ASSERT_TRUE(driver.ReadBanner());
    std::string reply;
    ASSERT_TRUE(driver.Await(reply, "login: "));
    EXPECT_NE(reply.find("login: "), std::string::npos);
    EXPECT_EQ(reply.find(IAC), std::string::npos) << "commands are removed";
    ASSERT_TRUE(driver.Line("admin"));
    ASSERT_TRUE(driver.Await(reply, "> "));
    // Exact equality also shows that the reply starts afresh, with nothing left of the login text.
    EXPECT_EQ(reply, "data \xff byte\r\n> ");
    // The peer receives on its own time, so wait before looking. This is WONT 31, the answer to
    // the offer that came last; once it is there, the answers to the two earlier offers have
    // arrived as well.
    EXPECT_TRUE(server.WaitForReceived(IAC + "\xfc\x1f"));
    const std::string received = server.Received();
    // DO 1 is refused with WONT 1, and WILL 3 below with DONT 3.
    EXPECT_NE(received.find(IAC + "\xfc\x01"), std::string::npos);
    EXPECT_NE(received.find(IAC + "\xfe\x03"), std::string::npos);
    ASSERT_TRUE(driver.Line("quit"));
    EXPECT_FALSE(driver.Await(reply, "> ")) << "a subnegotiation fails the read";
}

// Far below the product's 15 s: a wait that ends this soon was ended by what the test did.
constexpr auto kAtOnce = std::chrono::seconds(5);

TEST(TcpChannelTest, APeerCloseEndsTheWaitAtOnce)
{
    // The pause lets the wait begin before the connection closes, so the close has to interrupt
    // it.
    Server server({Server::Send("bye"), Server::Pause(100), Server::Close()});
    CRouterSocket socket;
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("localhost", server.Port()));
    CChannelDriver driver;
    driver.Attach(&socket);
    const auto started = std::chrono::steady_clock::now();
    std::string reply;
    EXPECT_FALSE(driver.ReadUntil(reply, "> ", CRouterDriver::kPromptAttempts,
                                  CRouterDriver::kPromptDelayMs));
    EXPECT_LT(std::chrono::steady_clock::now() - started, kAtOnce);
}

// The session's quit signal: an eventfd that another thread raises while the driver waits.
class CQuitSignal
{
public:
    // The counter starts at 0, which leaves the descriptor unreadable until it is raised.
    CQuitSignal() : descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~CQuitSignal()
    {
        // Join before closing, or the thread could write to a descriptor number that is closed or
        // already reused. Without a RaiseAfter call there is no thread to join.
        if (raiser.joinable())
            raiser.join();
        close(descriptor);
    }
    void RaiseAfter(std::chrono::milliseconds delay)
    {
        // Call this once per object: assigning to a std::thread that is still joinable terminates
        // the program.
        raiser = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            // An eventfd takes writes of 8 bytes. The count of 1 keeps it readable until somebody
            // reads it.
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(descriptor, &one, sizeof one);
        });
    }

    const int descriptor;

private:
    std::thread raiser;
};

TEST(TcpChannelTest, AQuitEndsAWaitForASilentRouterAtOnce)
{
    Server server({Server::Send("Welcome\r\n"), Server::Hang()});
    // Declared before the socket and so destroyed after it, which keeps the descriptor open as
    // long as the socket may look at it.
    CQuitSignal quit;
    CRouterSocket socket;
    socket.SetQuitSignal(quit.descriptor);
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    CChannelDriver driver;
    driver.Attach(&socket);
    const auto started = std::chrono::steady_clock::now();
    // The delay lets the wait start first, so the signal arrives in the middle of it.
    quit.RaiseAfter(std::chrono::milliseconds(100));
    std::string reply;
    EXPECT_FALSE(driver.ReadUntil(reply, "login: ", CRouterDriver::kPromptAttempts,
                                  CRouterDriver::kPromptDelayMs));
    EXPECT_LT(std::chrono::steady_clock::now() - started, kAtOnce);
}

// A peer that takes the connection and never reads: the send fills the window and gives up at
// its deadline, as a broken connection.
TEST(TcpChannelTest, ASendToAPeerThatNeverReadsFailsAtItsDeadline)
{
    Server server({Server::Hang()});
    CRouterSocket socket;
    // Only the send deadline is shortened to 300 ms; the connect keeps its usual one.
    socket.SetTimeouts(CRouterSocket::kConnectTimeoutMs, 300);
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    CChannelDriver driver;
    driver.Attach(&socket);
    // 64 MiB is meant to exceed what the buffers of both ends take in, so the send has to wait for
    // room.
    const std::string line(64 * 1024 * 1024, 'x');
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(driver.SendText(line, true, false, false, false));
    const auto took = std::chrono::steady_clock::now() - started;
    // The lower bound shows that the send really waited for its deadline and did not fail for
    // another reason at the start.
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, kAtOnce);
}

TEST(TcpChannelTest, AQuitEndsASendThatWaitsForRoom)
{
    Server server({Server::Hang()});
    CQuitSignal quit;
    CRouterSocket socket;
    socket.SetQuitSignal(quit.descriptor);
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    const std::string line(64 * 1024 * 1024, 'x');
    const auto started = std::chrono::steady_clock::now();
    quit.RaiseAfter(std::chrono::milliseconds(100));
    // Send returns how many bytes it handed over, so a smaller number than asked for means it was
    // cut short. The send deadline is left at its default here, which leaves the quit to end it.
    EXPECT_LT(socket.Send(line.data(), line.size()), line.size());
    EXPECT_LT(std::chrono::steady_clock::now() - started, kAtOnce);
}

TEST(TcpChannelTest, AConnectThatNeverCompletesFailsAtItsDeadline)
{
    CFullListener full;
    CRouterSocket socket;
    // The mirror image of the send test: here the connect gets 300 ms and the send keeps its
    // default.
    socket.SetTimeouts(300, CRouterSocket::kSendTimeoutMs);
    ASSERT_TRUE(socket.Create());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(socket.Connect("127.0.0.1", full.port));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, kAtOnce);
}

TEST(TcpChannelTest, AQuitEndsAConnectThatNeverCompletes)
{
    CFullListener full;
    CQuitSignal quit;
    CRouterSocket socket;
    socket.SetQuitSignal(quit.descriptor);
    ASSERT_TRUE(socket.Create());
    const auto started = std::chrono::steady_clock::now();
    quit.RaiseAfter(std::chrono::milliseconds(100));
    // The connect deadline is unchanged, so the signal after 100 ms is what ends this attempt.
    EXPECT_FALSE(socket.Connect("127.0.0.1", full.port));
    EXPECT_LT(std::chrono::steady_clock::now() - started, kAtOnce);
}

TEST(TcpChannelTest, ConnectFailsWhenNobodyListensOrTheNameIsUnknown)
{
    unsigned short freePort = 0;
    {
        // The probe only serves to obtain a port number. It is gone at the end of the block, so
        // nobody listens there when the connect is tried.
        Server probe({});
        freePort = probe.Port();
    }
    CRouterSocket socket;
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.Connect("127.0.0.1", freePort));
    // The .invalid domain is reserved and never resolves, so this fails at the name lookup.
    EXPECT_FALSE(socket.Connect("no-such-host.invalid", 23));
}

// The kernel's count of the segments that a connection has sent, and of those with bytes.
struct SSegmentsSent
{
    explicit SSegmentsSent(int descriptor)
    {
        tcp_info info{};
        socklen_t size = sizeof info;
        EXPECT_EQ(getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &size), 0);
        all = info.tcpi_segs_out;
        withBytes = info.tcpi_data_segs_out;
    }
    unsigned all = 0;
    unsigned withBytes = 0;
};

// An answer is acknowledged by the command that follows it, not by a segment of its own: the
// read before each command, which finds nothing, leaves it queued for the send to carry.
TEST(TcpChannelTest, EachCommandCarriesTheAcknowledgementOfTheAnswerBeforeIt)
{
    constexpr int kWarmUp = 16; // a new connection acknowledges every segment at once at first
    constexpr int kMeasured = 40;
    // Each command its own, so that the peer answers it only once it has come.
    const auto line = [](int i) { return "show " + std::to_string(100 + i); };
    Server::Script script = {Server::NoDelay(), Server::Send("> ")};
    for (int i = 0; i < kWarmUp + kMeasured; ++i) {
        script.push_back(Server::Expect(line(i) + "\r\n"));
        // The echo and the answer come in two segments, as a router sends them.
        script.push_back(Server::Send(line(i) + "\r\n"));
        script.push_back(Server::Send("an answer of the console\r\n> "));
    }
    script.push_back(Server::Hang());
    Server server(script);
    CRouterSocket socket;
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    CRealTimeDriver driver;
    driver.Attach(&socket);
    std::string reply;
    ASSERT_TRUE(driver.Await(reply, "> "));
    int sent = 0;
    const auto command = [&] { return driver.Line(line(sent++)) && driver.Await(reply, "> "); };
    for (int i = 0; i < kWarmUp; ++i)
        ASSERT_TRUE(command());
    const SSegmentsSent before(socket.Descriptor());
    for (int i = 0; i < kMeasured; ++i)
        ASSERT_TRUE(command());
    const SSegmentsSent after(socket.Descriptor());
    EXPECT_EQ(after.withBytes - before.withBytes, unsigned{kMeasured});
    // A slow machine may let the kernel's delayed acknowledgement go first now and then.
    EXPECT_LE(after.all - after.withBytes - (before.all - before.withBytes),
              unsigned{kMeasured / 4})
        << "segments without bytes, for " << kMeasured << " commands";
    socket.FinishReading();
}

// ---- real telnet servers ----

unsigned short FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, which asks the kernel for any unused one; getsockname
    // then tells which it chose. Closing the socket frees it for the server.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A console behind the telnet server: a prompt, a password, one command answered.
const char* const kLoginProgram = R"(#!/bin/sh
printf 'Test console\n'
printf 'login: '
read user
printf 'password: '
stty -echo 2>/dev/null
read pass
stty echo 2>/dev/null
printf '\n'
if [ "$user" = admin ] && [ "$pass" = secret ]; then
    printf '> '
    read command
    printf 'answer to %s\n> ' "$command"
    read ignored
fi
)";

// Runs a server as a child process and owns it: the destructor stops the child and collects its
// exit status, so no process is left behind by a test.
class CTelnetServer
{
public:
    CTelnetServer(std::vector<std::string> arguments, unsigned short listenPort) : port(listenPort)
    {
        // argv points into the strings of the by-value parameter, which live until the constructor
        // ends. The list must end with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        started = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
    }
    ~CTelnetServer()
    {
        // Without this check pid could still be -1, and kill with -1 signals every process the
        // user may signal.
        if (started) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool WaitUntilListening() const
    {
        // Up to 200 tries with 10 ms between them, about 2 s plus the connects. If the spawn
        // failed, the loop is skipped and the result is false.
        for (int i = 0; started && i < 200; ++i) {
            CRouterSocket probe;
            probe.Create();
            // The probe is a real connection that the server accepts, so the server must be able
            // to serve another one after it.
            if (probe.Connect("127.0.0.1", port))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    const unsigned short port;
    bool started = false;
    pid_t pid = -1;
};

class RealTelnetServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = dir.File("console");
        CTempDir::WriteFile(program, kLoginProgram);
        // The telnet server executes this file in place of a login program, so it needs the
        // execute bit.
        chmod(program.c_str(), 0755);
    }

    // Logs in, gets the prompt and the answer of one command; nothing may loop or hang.
    void LogInAndRunACommand(unsigned short port)
    {
        const auto started = std::chrono::steady_clock::now();
        CRouterSocket socket;
        ASSERT_TRUE(socket.Create());
        ASSERT_TRUE(socket.Connect("127.0.0.1", port));
        CRealTimeDriver driver;
        driver.Attach(&socket);
        ASSERT_TRUE(driver.ReadBanner());
        std::string reply;
        ASSERT_TRUE(driver.Await(reply, "login: ")) << reply;
        ASSERT_TRUE(driver.Line("admin"));
        ASSERT_TRUE(driver.Await(reply, "password: ")) << reply;
        ASSERT_TRUE(driver.Line("secret"));
        ASSERT_TRUE(driver.Await(reply, "> ")) << reply;
        ASSERT_TRUE(driver.Line("uptime"));
        // Waiting for the whole answer, not just "uptime", matters because the terminal may echo
        // the typed command.
        ASSERT_TRUE(driver.Await(reply, "answer to uptime")) << reply;
        EXPECT_EQ(reply.find(IAC), std::string::npos);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }

    // A fixture member outlives the server in the test body, so the console program exists as long
    // as the server may start it.
    CTempDir dir;
    std::string program;
};

TEST_F(RealTelnetServerTest, BusyboxTelnetd)
{
    const char* busybox = "/bin/busybox";
    if (!std::filesystem::exists(busybox))
        GTEST_SKIP() << "busybox-static is not installed";
    const unsigned short port = FreeLoopbackPort();
    // -F keeps telnetd in the foreground, so the spawned pid stays the server's own and the
    // destructor can stop it.
    CTelnetServer server(
        {busybox, "telnetd", "-F", "-p", std::to_string(port), "-b", "127.0.0.1", "-l", program},
        port);
    ASSERT_TRUE(server.WaitUntilListening());
    LogInAndRunACommand(port);
}

TEST_F(RealTelnetServerTest, InetutilsTelnetdUnderSocat)
{
    const char* telnetd = "/usr/sbin/telnetd";
    const char* socat = "/usr/bin/socat";
    if (!std::filesystem::exists(telnetd) || !std::filesystem::exists(socat))
        GTEST_SKIP() << "inetutils-telnetd or socat is not installed";
    const unsigned short port = FreeLoopbackPort();
    // fork makes socat serve each connection in a child and keep listening; otherwise the probe
    // would use up the only connection.
    CTelnetServer server({socat,
                          "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                          "EXEC:" + std::string(telnetd) + " -h -E " + program + ",nofork"},
                         port);
    ASSERT_TRUE(server.WaitUntilListening());
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the probe's own telnetd ends
    LogInAndRunACommand(port);
}

} // namespace
