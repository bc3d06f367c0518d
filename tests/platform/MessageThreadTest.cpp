#include "platform/MessageThread.h"

#include "platform/TcpSocket.h"
#include "tests/support/ScriptedServer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 5s;

// A door that the test opens to let a blocked handler go on.
class CGate
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return open; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
};

// Records what the loop delivers, as texts in order; a few message numbers ask for actions.
class CProbeThread : public CMessageThread
{
public:
    enum
    {
        MsgPlain = 1,
        MsgBlock,     // waits at the gate
        MsgQuit,      // asks the loop to end with `first` as exit code
        MsgWatch,     // watches descriptor `first`
        MsgUnwatch,   // stops watching and closes the watched connection
        MsgTick,      // coalesces while waiting
        MsgAwaitQuit, // waits up to 5 s for the quit signal, as a wait for the router does
        MsgPause,     // WaitForQuit(`first` ms), as the restart wait does
    };

    CProbeThread(bool deleteWhenEnded, std::atomic<bool>* destroyed = nullptr)
        : CMessageThread(deleteWhenEnded), destroyed(destroyed)
    {
        CoalesceWhileWaiting(MsgTick, 0);
    }
    ~CProbeThread() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }

    std::vector<std::string> Log() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return log;
    }
    bool WaitForLog(std::size_t count) const
    {
        std::unique_lock<std::mutex> guard(lock);
        return grew.wait_for(guard, kPatience, [&] { return log.size() >= count; });
    }
    bool RanOnOtherThread() const { return ranElsewhere; }

    CGate gate;
    CTcpSocket* watchedSocket = nullptr; // closed by MsgUnwatch

protected:
    void OnMessage(unsigned message, std::intptr_t first, std::intptr_t second) override
    {
        ranElsewhere = std::this_thread::get_id() != creator;
        switch (message) {
        case MsgBlock:
            Record("block begins");
            gate.Pass();
            Record("block ends");
            return;
        case MsgQuit:
            EndLoop(static_cast<int>(first));
            break;
        case MsgWatch:
            WatchDescriptor(static_cast<int>(first));
            break;
        case MsgUnwatch:
            WatchDescriptor(-1);
            watchedSocket->Close();
            break;
        case MsgAwaitQuit: {
            pollfd quit{QuitSignal(), POLLIN, 0};
            Record(poll(&quit, 1, 5000) == 1 && IsQuitSignalled() ? "quit seen" : "no quit");
            break;
        }
        case MsgPause:
            Record(WaitForQuit(static_cast<unsigned>(first)) ? "pause cut by the quit"
                                                             : "pause ran out");
            break;
        default:
            break;
        }
        Record("message " + std::to_string(message) + " " + std::to_string(first) + " " +
               std::to_string(second));
    }
    void OnDescriptorClosed(int errorCode) override
    {
        Record("closed " + std::to_string(errorCode));
    }

private:
    void Record(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(lock);
        log.push_back(entry);
        grew.notify_all();
    }

    std::atomic<bool>* destroyed;
    const std::thread::id creator = std::this_thread::get_id();
    std::atomic<bool> ranElsewhere{false};
    mutable std::mutex lock;
    mutable std::condition_variable grew;
    std::vector<std::string> log;
};

// Owns a probe that does not delete itself and ends it at the end of the test.
class MessageThreadTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        probe.Post(CProbeThread::MsgQuit, 0, 0);
        ASSERT_TRUE(probe.GetEndSignal()->WaitFor(5000));
    }

    CProbeThread probe{false};
};

TEST_F(MessageThreadTest, HandlesMessagesOneAtATimeInPostingOrderOnItsOwnThread)
{
    ASSERT_TRUE(probe.Begin());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(probe.Post(CProbeThread::MsgPlain, i, -i));
    ASSERT_TRUE(probe.WaitForLog(50));
    const auto log = probe.Log();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(log[i], "message 1 " + std::to_string(i) + " " + std::to_string(-i));
    EXPECT_TRUE(probe.RanOnOtherThread());
}

TEST_F(MessageThreadTest, TicksDoNotPileUpBehindASlowMessage)
{
    ASSERT_TRUE(probe.Begin());
    ASSERT_TRUE(probe.Post(CProbeThread::MsgBlock, 0, 0));
    ASSERT_TRUE(probe.WaitForLog(1));
    // All accepted; only the first tick waits, and the plain message keeps its place.
    EXPECT_TRUE(probe.Post(CProbeThread::MsgTick, 0, 0));
    EXPECT_TRUE(probe.Post(CProbeThread::MsgTick, 0, 0));
    EXPECT_TRUE(probe.Post(CProbeThread::MsgPlain, 7, 0));
    EXPECT_TRUE(probe.Post(CProbeThread::MsgTick, 0, 0));
    EXPECT_TRUE(probe.Post(CProbeThread::MsgTick, 1, 0)); // another first value is another tick
    probe.gate.Open();
    ASSERT_TRUE(probe.WaitForLog(5));
    // Once the waiting tick has been handled, the next one is queued again.
    ASSERT_TRUE(probe.Post(CProbeThread::MsgTick, 0, 0));
    ASSERT_TRUE(probe.WaitForLog(6));
    EXPECT_EQ(probe.Log(),
              (std::vector<std::string>{"block begins", "block ends", "message 6 0 0",
                                        "message 1 7 0", "message 6 1 0", "message 6 0 0"}));
}

// A tick is dropped only for an equal tick that waits, not for whatever else waits: a message of
// another number, or the same number with another first value (another command).
TEST_F(MessageThreadTest, ATickBehindOtherWaitingMessagesIsStillHandled)
{
    ASSERT_TRUE(probe.Begin());
    ASSERT_TRUE(probe.Post(CProbeThread::MsgBlock, 0, 0));
    ASSERT_TRUE(probe.WaitForLog(1));
    EXPECT_TRUE(probe.Post(CProbeThread::MsgPlain, 3, 0));
    EXPECT_TRUE(probe.Post(CProbeThread::MsgTick, 1, 0));
    EXPECT_TRUE(probe.Post(CProbeThread::MsgTick, 0, 0));
    EXPECT_TRUE(probe.Post(CProbeThread::MsgTick, 0, 0)); // this one waits behind its equal
    EXPECT_TRUE(probe.Post(CProbeThread::MsgPlain, 9, 0));
    probe.gate.Open();
    ASSERT_TRUE(probe.WaitForLog(6));
    EXPECT_EQ(probe.Log(),
              (std::vector<std::string>{"block begins", "block ends", "message 1 3 0",
                                        "message 6 1 0", "message 6 0 0", "message 1 9 0"}));
}

TEST_F(MessageThreadTest, AQuittingPostEndsAWaitOnTheQuitSignalAndStaysInLine)
{
    ASSERT_TRUE(probe.Begin());
    EXPECT_FALSE(probe.IsQuitSignalled());
    ASSERT_TRUE(probe.Post(CProbeThread::MsgAwaitQuit, 0, 0));
    ASSERT_TRUE(probe.Post(CProbeThread::MsgPlain, 1, 0));
    const auto posted = std::chrono::steady_clock::now();
    ASSERT_TRUE(probe.PostQuitting(CProbeThread::MsgPlain, 2, 0));
    ASSERT_TRUE(probe.WaitForLog(4));
    EXPECT_LT(std::chrono::steady_clock::now() - posted, kPatience);
    EXPECT_EQ(probe.Log(), (std::vector<std::string>{"quit seen", "message 7 0 0", "message 1 1 0",
                                                     "message 1 2 0"}));
    // Raised for good: a later wait ends at once too.
    ASSERT_TRUE(probe.Post(CProbeThread::MsgAwaitQuit, 0, 0));
    ASSERT_TRUE(probe.WaitForLog(5));
    EXPECT_EQ(probe.Log()[4], "quit seen");
}

TEST_F(MessageThreadTest, APauseRunsItsTimeUnlessAQuittingPostCutsIt)
{
    ASSERT_TRUE(probe.Begin());
    constexpr int kShortMs = 30;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(probe.Post(CProbeThread::MsgPause, kShortMs, 0));
    ASSERT_TRUE(probe.WaitForLog(2));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kShortMs));
    EXPECT_EQ(probe.Log()[0], "pause ran out");

    ASSERT_TRUE(probe.Post(CProbeThread::MsgPause, 600000, 0)); // ten minutes
    const auto posted = std::chrono::steady_clock::now();
    ASSERT_TRUE(probe.PostQuitting(CProbeThread::MsgPlain, 2, 0));
    ASSERT_TRUE(probe.WaitForLog(5));
    EXPECT_LT(std::chrono::steady_clock::now() - posted, kPatience);
    EXPECT_EQ(probe.Log()[2], "pause cut by the quit");
}

TEST(MessageThreadEndTest, QuitWaitsBehindQueuedMessagesThenTheThreadDeletesItself)
{
    std::atomic<bool> destroyed{false};
    auto* probe = new CProbeThread(true, &destroyed);
    const auto end = probe->GetEndSignal();
    ASSERT_TRUE(probe->Begin());
    ASSERT_TRUE(probe->Post(CProbeThread::MsgBlock, 0, 0));
    ASSERT_TRUE(probe->WaitForLog(1));
    ASSERT_TRUE(probe->Post(CProbeThread::MsgQuit, 3, 0));
    ASSERT_TRUE(probe->Post(CProbeThread::MsgPlain, 1, 0)); // waits in front of the quit
    probe->gate.Open();
    // The probe may be gone from here on: only the shared signal is used.
    ASSERT_TRUE(end->WaitFor(5000));
    EXPECT_EQ(end->Wait(), 3);
    EXPECT_TRUE(destroyed);
}

// The post that ends the loop is the poster's last touch of the object: the loop, busy with
// earlier messages, may take the quit and delete the object before the post has returned.
TEST(MessageThreadEndTest, APostThatEndsTheLoopNeverReachesADeletedThread)
{
    for (int round = 0; round < 300; ++round) {
        auto* probe = new CProbeThread(true);
        const auto end = probe->GetEndSignal();
        ASSERT_TRUE(probe->Begin());
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(probe->Post(CProbeThread::MsgPlain, i, 0));
        ASSERT_TRUE(probe->Post(CProbeThread::MsgQuit, round, 0));
        ASSERT_TRUE(end->WaitFor(5000));
        EXPECT_EQ(end->Wait(), round);
    }
}

TEST(MessageThreadEndTest, MessagesQueuedBeforeTheStartAreHandled)
{
    CProbeThread probe(false);
    ASSERT_TRUE(probe.Post(CProbeThread::MsgPlain, 1, 2));
    ASSERT_TRUE(probe.Post(CProbeThread::MsgQuit, 9, 0));
    EXPECT_FALSE(probe.GetEndSignal()->HasEnded());
    ASSERT_TRUE(probe.Begin());
    EXPECT_FALSE(probe.Begin()); // one loop per object
    ASSERT_TRUE(probe.GetEndSignal()->WaitFor(5000));
    EXPECT_EQ(probe.GetEndSignal()->Wait(), 9);
    EXPECT_EQ(probe.Log(), (std::vector<std::string>{"message 1 1 2", "message 3 9 0"}));
}

// A probe watching a real loopback connection to a scripted peer.
class WatchTest : public MessageThreadTest
{
protected:
    void Watch(CScriptedServer& server)
    {
        ASSERT_TRUE(connection.Connect("127.0.0.1", server.Port(), 5000, -1));
        probe.watchedSocket = &connection;
        ASSERT_TRUE(probe.Begin());
        ASSERT_TRUE(probe.Post(CProbeThread::MsgWatch, connection.Descriptor(), 0));
        ASSERT_TRUE(probe.WaitForLog(1));
    }

    CTcpSocket connection;
};

TEST_F(WatchTest, APeerCloseIsReportedBetweenTwoMessagesNeverDuringOne)
{
    CScriptedServer server({CScriptedServer::Expect("go"), CScriptedServer::Close()});
    Watch(server);
    ASSERT_TRUE(probe.Post(CProbeThread::MsgBlock, 0, 0));
    ASSERT_TRUE(probe.WaitForLog(2));
    ASSERT_EQ(connection.SendAll("go", 2, 5000, -1), 2u);
    std::this_thread::sleep_for(100ms); // the close arrives while the message runs
    ASSERT_TRUE(probe.Post(CProbeThread::MsgPlain, 5, 0));
    probe.gate.Open();
    ASSERT_TRUE(probe.WaitForLog(5));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(probe.Log(), (std::vector<std::string>{
                               "message 4 " + std::to_string(connection.Descriptor()) + " 0",
                               "block begins", "block ends", "closed 0", "message 1 5 0"}));
}

TEST_F(WatchTest, AResetCarriesItsSocketError)
{
    CScriptedServer server({CScriptedServer::Reset()});
    Watch(server);
    ASSERT_TRUE(probe.WaitForLog(2));
    EXPECT_EQ(probe.Log().back(), "closed " + std::to_string(ECONNRESET));
}

TEST_F(WatchTest, OutputBetweenMessagesStaysUnreadAndDoesNotSpinTheLoop)
{
    CScriptedServer server({CScriptedServer::Send("stray output\r\n"), CScriptedServer::Hang()});
    Watch(server);
    std::this_thread::sleep_for(50ms);
    const std::clock_t before = std::clock();
    std::this_thread::sleep_for(300ms);
    const double busySeconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    EXPECT_LT(busySeconds, 0.1);
    char unread[64];
    std::size_t count = 0;
    ASSERT_EQ(connection.Receive(unread, sizeof unread, count), CTcpSocket::EReceiveResult::Data);
    EXPECT_EQ(count, 14u);
    EXPECT_EQ(probe.Log().size(), 1u); // no close reported
}

TEST_F(WatchTest, NoCloseIsReportedForAConnectionNoLongerWatched)
{
    CScriptedServer server({CScriptedServer::Pause(100), CScriptedServer::Close()});
    Watch(server);
    ASSERT_TRUE(probe.Post(CProbeThread::MsgUnwatch, 0, 0));
    std::this_thread::sleep_for(250ms);
    ASSERT_TRUE(probe.Post(CProbeThread::MsgPlain, 1, 0));
    ASSERT_TRUE(probe.WaitForLog(3));
    const auto log = probe.Log();
    EXPECT_EQ(log[1], "message 5 0 0");
    EXPECT_EQ(log[2], "message 1 1 0");
    EXPECT_EQ(log.size(), 3u);
}

} // namespace
