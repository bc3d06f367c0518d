// The TCP socket's reads by looking, over loopback: an answer is read once, stays queued until a
// command has carried its acknowledgement, and the answers of an exchange are taken out together
// on a fiber (one system call), before a wait on a thread, and whenever more of an answer is
// awaited.
#include "platform/TcpSocket.h"

#include "platform/FiberLoop.h"
#include "tests/support/LoopbackListener.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 10000;

// The bytes that have come and are still queued, looked at or not.
int Queued(const CTcpSocket& socket)
{
    int count = -1;
    return ioctl(socket.Descriptor(), FIONREAD, &count) == 0 ? count : -1;
}

std::string ReceiveAll(CTcpSocket& socket, std::size_t chunk)
{
    std::string text(chunk, '\0');
    std::size_t got = 0;
    if (socket.Receive(text.data(), chunk, got) != CTcpSocket::EReceiveResult::Data)
        return {};
    text.resize(got);
    return text;
}

void SendText(int descriptor, const std::string& text)
{
    ASSERT_EQ(send(descriptor, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
}

std::string ReadText(int descriptor, std::size_t size)
{
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = recv(descriptor, text.data() + got, size - got, 0);
        if (n <= 0)
            return {};
        got += static_cast<std::size_t>(n);
    }
    return text;
}

bool KernelLooksWithAnOffset()
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int zero = 0;
    const bool taken = setsockopt(probe, SOL_SOCKET, SO_PEEK_OFF, &zero, sizeof zero) == 0;
    close(probe);
    return taken;
}

// Runs `task` on a fiber of a loop of its own, or on this thread, and waits for its end.
template <typename Task> void RunOn(bool onFiber, Task task)
{
    if (!onFiber) {
        task();
        return;
    }
    CFiberLoop loop;
    ASSERT_TRUE(loop.Start());
    std::promise<void> done;
    ASSERT_TRUE(loop.Spawn([&] {
        task();
        done.set_value();
    }));
    ASSERT_EQ(done.get_future().wait_for(20s), std::future_status::ready);
    loop.Stop();
}

struct SExchangeCase
{
    const char* name;
    bool onFiber;
    // Queued once the second answer has been read: both answers on a fiber, where the wait
    // does not look at the socket before its edge; only the second on a thread, where the
    // wait looks first and so takes out what a command has acknowledged already.
    int queuedAfterSecond;
};

class TcpSocketExchangeTest : public ::testing::TestWithParam<SExchangeCase>
{
};

TEST_P(TcpSocketExchangeTest, EachAnswerIsReadOnceAndAllGoWhenThePollEnds)
{
    if (!KernelLooksWithAnOffset())
        GTEST_SKIP() << "this kernel takes no SO_PEEK_OFF on TCP: reads take the bytes at once";
    const std::string first = "first answer\r\n> ", second = "the second one\r\n> ";
    CLoopbackListener listener;
    std::thread router([&] {
        const int peer = accept4(listener.descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(peer, 0);
        SendText(peer, first);
        EXPECT_EQ(ReadText(peer, 4), "cmd\n");
        SendText(peer, second);
        // Until the client's close.
        char byte;
        EXPECT_EQ(recv(peer, &byte, 1, 0), 0);
        close(peer);
    });
    std::string read1, read2;
    int queuedAfterFirst = -1, queuedAfterSecond = -1, queuedAtTheEnd = -1;
    RunOn(GetParam().onFiber, [&] {
        CTcpSocket socket;
        if (!socket.Connect("127.0.0.1", listener.port, kWaitMs, -1))
            return;
        if (socket.WaitReadable(kWaitMs, -1) != CTcpSocket::EWaitResult::Ready)
            return;
        read1 = ReceiveAll(socket, 1024);
        queuedAfterFirst = Queued(socket);
        if (socket.SendAll("cmd\n", 4, kWaitMs, -1) != 4)
            return;
        if (socket.WaitReadable(kWaitMs, -1) != CTcpSocket::EWaitResult::Ready)
            return;
        read2 = ReceiveAll(socket, 1024);
        queuedAfterSecond = Queued(socket);
        socket.FinishReading();
        queuedAtTheEnd = Queued(socket);
        socket.Close();
    });
    router.join();
    EXPECT_EQ(read1, first);
    EXPECT_EQ(read2, second);
    EXPECT_EQ(queuedAfterFirst, static_cast<int>(first.size()));
    EXPECT_EQ(queuedAfterSecond, GetParam().queuedAfterSecond);
    EXPECT_EQ(queuedAtTheEnd, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TcpSocketExchangeTest,
                         ::testing::Values(SExchangeCase{"OnAFiber", true, 16 + 18},
                                           SExchangeCase{"OnAThread", false, 18}),
                         [](const auto& test) { return std::string(test.param.name); });

// A wait for the rest of an answer takes out what came first, with no command between to carry
// its acknowledgement: a router that holds back the rest until then is answered at once.
TEST(TcpSocketTest, AWaitForMoreOfAnAnswerTakesOutWhatCameFirst)
{
    if (!KernelLooksWithAnOffset())
        GTEST_SKIP() << "this kernel takes no SO_PEEK_OFF on TCP: reads take the bytes at once";
    CLoopbackListener listener;
    std::promise<void> firstRead;
    std::thread router([&] {
        const int peer = accept4(listener.descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(peer, 0);
        SendText(peer, "half ");
        firstRead.get_future().wait();
        std::this_thread::sleep_for(20ms);
        SendText(peer, "and the rest> ");
        char byte;
        EXPECT_EQ(recv(peer, &byte, 1, 0), 0);
        close(peer);
    });
    std::string read1, read2;
    int queuedAfterWait = -1;
    RunOn(true, [&] {
        CTcpSocket socket;
        if (!socket.Connect("127.0.0.1", listener.port, kWaitMs, -1) ||
            socket.WaitReadable(kWaitMs, -1) != CTcpSocket::EWaitResult::Ready)
            return;
        read1 = ReceiveAll(socket, 1024);
        firstRead.set_value();
        if (socket.WaitReadable(kWaitMs, -1) != CTcpSocket::EWaitResult::Ready)
            return;
        queuedAfterWait = Queued(socket);
        read2 = ReceiveAll(socket, 1024);
    });
    router.join();
    EXPECT_EQ(read1, "half ");
    EXPECT_EQ(queuedAfterWait, 14);
    EXPECT_EQ(read2, "and the rest> ");
}

// A long answer read in small pieces with no wait between: every byte once and in order, and
// what is looked at is taken out as it grows, far from filling the receive window.
TEST(TcpSocketTest, ALongAnswerReadInPiecesComesWholeAndInOrder)
{
    const std::size_t kTotal = 48000, kPiece = 1000;
    // The socket's own limit is 16 KiB; the receive window is 64 KiB at least.
    const int kMostLookedAt = 16 * 1024 + static_cast<int>(kPiece);
    std::string sent(kTotal, '\0');
    for (std::size_t i = 0; i < kTotal; ++i)
        sent[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    CLoopbackListener listener;
    std::thread router([&] {
        const int peer = accept4(listener.descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(peer, 0);
        SendText(peer, sent);
        char byte;
        EXPECT_EQ(recv(peer, &byte, 1, 0), 0);
        close(peer);
    });
    std::string read;
    int mostLookedAt = 0;
    RunOn(false, [&] {
        CTcpSocket socket;
        if (!socket.Connect("127.0.0.1", listener.port, kWaitMs, -1))
            return;
        // All of it first, so that what is queued tells what was looked at and not taken out.
        for (int i = 0; i < 1000 && Queued(socket) < static_cast<int>(kTotal); ++i)
            std::this_thread::sleep_for(5ms);
        for (std::string piece = ReceiveAll(socket, kPiece); !piece.empty();
             piece = ReceiveAll(socket, kPiece)) {
            read += piece;
            const int notYetRead = static_cast<int>(kTotal - read.size());
            mostLookedAt = std::max(mostLookedAt, Queued(socket) - notYetRead);
        }
    });
    router.join();
    EXPECT_EQ(read, sent);
    EXPECT_LE(mostLookedAt, kMostLookedAt);
}

} // namespace
