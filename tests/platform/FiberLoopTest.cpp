// The fiber loop: fibers take turns on one thread, a wait yields to the others until its
// descriptor is ready or its time is up, a quit raised from another thread ends a wait, many
// fibers wait at once, a peer's close is seen, and a stack that overflows hits its guard page.
#include "platform/FiberLoop.h"

#include "platform/MessageThread.h"
#include "platform/TcpSocket.h"
#include "tests/support/LoopbackListener.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct SPair
{
    int ends[2] = {-1, -1};
    SPair()
    {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
    }
    ~SPair()
    {
        for (int end : ends)
            if (end >= 0)
                close(end);
    }
};

// Waits in a fiber as the sessions do: poll for `events` on `descriptor`.
int WaitFor(int descriptor, short events, int timeoutMs)
{
    pollfd watched = {descriptor, events, 0};
    return CFiberLoop::Poll(&watched, 1, timeoutMs);
}

char ReadOne(int descriptor)
{
    char byte = 0;
    return read(descriptor, &byte, 1) == 1 ? byte : '\0';
}

// Runs `task` as a fiber of `loop` and waits for its end.
template <typename Task> void RunFiber(CFiberLoop& loop, Task task)
{
    std::promise<void> done;
    ASSERT_TRUE(loop.Spawn([&] {
        task();
        done.set_value();
    }));
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
}

TEST(FiberLoopTest, TwoFibersTakeTurnsOnTheLoopsThreadThroughTheirWaits)
{
    CFiberLoop loop;
    ASSERT_TRUE(loop.Start());
    EXPECT_FALSE(CFiberLoop::InFiber());
    SPair pair;
    std::vector<std::string> turns;
    std::thread::id first, second;
    std::promise<void> done;
    constexpr int kRounds = 100;
    // The first sends a byte and waits for the answer; the second waits, answers, waits again.
    ASSERT_TRUE(loop.Spawn([&] {
        first = std::this_thread::get_id();
        EXPECT_TRUE(CFiberLoop::InFiber());
        for (int i = 0; i < kRounds; ++i) {
            turns.push_back("ping");
            EXPECT_EQ(write(pair.ends[0], "p", 1), 1);
            EXPECT_EQ(WaitFor(pair.ends[0], POLLIN, 5000), 1);
            EXPECT_EQ(ReadOne(pair.ends[0]), 'q');
        }
    }));
    ASSERT_TRUE(loop.Spawn([&] {
        second = std::this_thread::get_id();
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(WaitFor(pair.ends[1], POLLIN, 5000), 1);
            EXPECT_EQ(ReadOne(pair.ends[1]), 'p');
            turns.push_back("pong");
            EXPECT_EQ(write(pair.ends[1], "q", 1), 1);
        }
        done.set_value();
    }));
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    loop.Stop();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, std::this_thread::get_id());
    ASSERT_EQ(turns.size(), 2u * kRounds);
    for (std::size_t i = 0; i < turns.size(); ++i)
        EXPECT_EQ(turns[i], i % 2 == 0 ? "ping" : "pong") << i;
    EXPECT_EQ(loop.Fibers(), 0u);
    // Stopped: no more fibers are taken.
    EXPECT_FALSE(loop.Spawn([] {}));
}

TEST(FiberLoopTest, AWaitThatTimesOutLetsTheOthersRunMeanwhile)
{
    CFiberLoop loop;
    ASSERT_TRUE(loop.Start());
    SPair quiet;
    std::atomic<int> ticks{0};
    std::atomic<bool> waiting{true};
    // A fiber that sleeps 1 ms at a time (a wait on nothing) while the other waits.
    ASSERT_TRUE(loop.Spawn([&] {
        while (waiting.load()) {
            CFiberLoop::Poll(nullptr, 0, 1);
            ++ticks;
        }
    }));
    RunFiber(loop, [&] {
        const auto start = Clock::now();
        EXPECT_EQ(WaitFor(quiet.ends[0], POLLIN, 100), 0);
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, 100ms);
        EXPECT_LT(waited, 2s);
        waiting = false;
    });
    // Without the yield the other fiber would not have run at all during the 100 ms.
    EXPECT_GT(ticks.load(), 10);
    // What is there already is no wait; a timeout of 0 only looks.
    EXPECT_EQ(write(quiet.ends[1], "x", 1), 1);
    RunFiber(loop, [&] {
        EXPECT_EQ(WaitFor(quiet.ends[0], POLLIN, 5000), 1);
        EXPECT_EQ(WaitFor(quiet.ends[0], POLLOUT, 0), 1);
    });
}

long VoluntarySwitches(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Most waits end with an edge long before their time: their timers wake the loop no more, so an
// idle loop sleeps until a wait under way can time out.
TEST(FiberLoopTest, WaitsThatEndedBeforeTheirTimeWakeTheLoopNoMore)
{
    constexpr int kWaits = 20;
    CFiberLoop loop;
    ASSERT_TRUE(loop.Start());
    SPair woken, quiet;
    std::atomic<int> ended{0};
    std::atomic<pid_t> loopThread{0};
    std::promise<void> done;
    ASSERT_TRUE(loop.Spawn([&] {
        loopThread = gettid();
        for (int i = 0; i < kWaits; ++i) {
            EXPECT_EQ(WaitFor(woken.ends[0], POLLIN, 300), 1);
            EXPECT_EQ(ReadOne(woken.ends[0]), 'x');
            ++ended;
        }
        EXPECT_EQ(WaitFor(quiet.ends[0], POLLIN, 10000), 1);
        done.set_value();
    }));
    for (int i = 0; i < kWaits; ++i) {
        const int before = ended.load();
        ASSERT_EQ(write(woken.ends[1], "x", 1), 1);
        for (int spin = 0; spin < 10000 && ended.load() == before; ++spin)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(ended.load(), before + 1);
    }
    // The timers of the ended waits were due from 300 ms after each began.
    std::this_thread::sleep_for(50ms);
    const long before = VoluntarySwitches(loopThread.load());
    std::this_thread::sleep_for(450ms);
    const long after = VoluntarySwitches(loopThread.load());
    ASSERT_GE(before, 0);
    EXPECT_EQ(after, before);
    ASSERT_EQ(write(quiet.ends[1], "x", 1), 1);
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
}

// A session of a message thread on the loop: it waits for a router that never answers until
// another thread posts the quit.
class CWaitingThread : public CMessageThread
{
public:
    explicit CWaitingThread(unsigned short port) : CMessageThread(false), port(port) {}
    std::promise<CTcpSocket::EWaitResult> result;
    std::promise<bool> inFiber;
    std::atomic<bool> connected{false};

private:
    void OnMessage(unsigned message, std::intptr_t, std::intptr_t) override
    {
        if (message != 1)
            return;
        inFiber.set_value(CFiberLoop::InFiber());
        connected = socket.Connect("127.0.0.1", port, 5000, QuitSignal());
        result.set_value(socket.WaitReadable(30000, QuitSignal()));
        EndLoop(0);
    }
    void OnDescriptorClosed(int) override {}

    const unsigned short port;
    CTcpSocket socket;
};

TEST(FiberLoopTest, AQuitRaisedFromAnotherThreadEndsASocketWaitAtOnce)
{
    const CLoopbackListener listener;
    ASSERT_NE(listener.port, 0);

    CFiberLoop loop;
    ASSERT_TRUE(loop.Start());
    CMessageThread::RunOn(&loop);
    CWaitingThread thread(listener.port);
    const bool begun = thread.Begin();
    CMessageThread::RunOn(nullptr);
    ASSERT_TRUE(begun);
    ASSERT_TRUE(thread.Post(1, 0, 0));
    auto inFiber = thread.inFiber.get_future();
    ASSERT_EQ(inFiber.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(inFiber.get());
    std::this_thread::sleep_for(50ms);
    const auto start = Clock::now();
    ASSERT_TRUE(thread.PostQuitting(2, 0, 0));
    auto result = thread.result.get_future();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), CTcpSocket::EWaitResult::Quit);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_TRUE(thread.connected.load());
    EXPECT_EQ(thread.GetEndSignal()->Wait(), 0);
    loop.Stop();
}

TEST(FiberLoopTest, ManyFibersWaitAtOnceAndEachIsWokenByItsOwnDescriptor)
{
    constexpr int kFibers = 1000;
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < 2 * kFibers + 64) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2 * kFibers + 64);
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 2 * kFibers + 64)
        GTEST_SKIP() << "this test needs " << 2 * kFibers + 64 << " descriptors";
    CFiberLoop loop(64 * 1024);
    ASSERT_TRUE(loop.Start());
    std::vector<SPair> pairs(kFibers);
    std::atomic<int> woken{0}, waiting{0};
    for (int i = 0; i < kFibers; ++i) {
        ASSERT_TRUE(loop.Spawn([&, i] {
            ++waiting;
            EXPECT_EQ(WaitFor(pairs[i].ends[0], POLLIN, 20000), 1);
            EXPECT_EQ(ReadOne(pairs[i].ends[0]), static_cast<char>('a' + i % 26));
            ++woken;
        }));
    }
    const auto end = Clock::now() + 10s;
    while (waiting.load() < kFibers && Clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(loop.Fibers(), static_cast<std::size_t>(kFibers));
    // In reverse order, so the wake-ups do not follow the order of the waits.
    for (int i = kFibers - 1; i >= 0; --i) {
        const char byte = static_cast<char>('a' + i % 26);
        ASSERT_EQ(write(pairs[i].ends[1], &byte, 1), 1);
    }
    loop.Stop();
    EXPECT_EQ(woken.load(), kFibers);
    EXPECT_EQ(loop.Fibers(), 0u);
    EXPECT_GT(loop.DeepestStackBytes(), 0u);
    EXPECT_LE(loop.DeepestStackBytes(), loop.StackBytes());
}

TEST(FiberLoopTest, APeersCloseEndsTheWaitAndANewDescriptorOfTheSameNumberIsWatchedAfresh)
{
    CFiberLoop loop;
    ASSERT_TRUE(loop.Start());
    auto pair = std::make_unique<SPair>();
    const int number = pair->ends[0];
    std::promise<void> closed;
    std::promise<int> secondResult;
    std::promise<void> waitingAgain;
    std::unique_ptr<SPair> again;
    ASSERT_TRUE(loop.Spawn([&] {
        pollfd watched = {pair->ends[0], POLLRDHUP, 0};
        EXPECT_EQ(CFiberLoop::Poll(&watched, 1, 10000), 1);
        EXPECT_NE(watched.revents & (POLLRDHUP | POLLHUP), 0);
        char byte;
        EXPECT_EQ(read(pair->ends[0], &byte, 1), 0); // the end of the stream
        // The owner forgets its descriptor before the close; the number comes back at once.
        CFiberLoop::Forget(pair->ends[0]);
        close(pair->ends[0]);
        pair->ends[0] = -1;
        again = std::make_unique<SPair>();
        waitingAgain.set_value();
        secondResult.set_value(WaitFor(again->ends[0], POLLIN, 10000));
    }));
    std::this_thread::sleep_for(20ms);
    close(pair->ends[1]);
    pair->ends[1] = -1;
    waitingAgain.get_future().wait();
    EXPECT_TRUE(again->ends[0] == number || again->ends[1] == number);
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(write(again->ends[1], "x", 1), 1);
    auto result = secondResult.get_future();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), 1);
    loop.Stop();
}

// A signal of the loop wakes its waiter whether raised by a fiber or another thread, stays
// raised until cleared, and takes no descriptor.
TEST(FiberLoopTest, ASignalWakesItsWaiterFromAFiberOrAnotherThreadAndStaysUntilCleared)
{
    CFiberLoop loop;
    ASSERT_TRUE(loop.Start());
    const int signal = loop.MakeSignal();
    EXPECT_LT(signal, -1);
    for (const bool fromFiber : {true, false}) {
        std::promise<int> woken;
        std::promise<void> waiting;
        ASSERT_TRUE(loop.Spawn([&] {
            waiting.set_value();
            woken.set_value(WaitFor(signal, POLLIN, 10000));
        }));
        waiting.get_future().wait();
        std::this_thread::sleep_for(20ms);
        if (fromFiber)
            RunFiber(loop, [&] { loop.RaiseSignal(signal); });
        else
            loop.RaiseSignal(signal);
        auto result = woken.get_future();
        ASSERT_EQ(result.wait_for(5s), std::future_status::ready) << fromFiber;
        EXPECT_EQ(result.get(), 1) << fromFiber;
        RunFiber(loop, [&] {
            EXPECT_EQ(WaitFor(signal, POLLIN, 0), 1); // raised until cleared
            loop.ClearSignal(signal);
            EXPECT_EQ(WaitFor(signal, POLLIN, 20), 0);
        });
    }
    // A released signal's number comes back for the next one, cleared.
    loop.ReleaseSignal(signal);
    const int again = loop.MakeSignal();
    EXPECT_EQ(again, signal);
    RunFiber(loop, [&] { EXPECT_EQ(WaitFor(again, POLLIN, 20), 0); });
    loop.ReleaseSignal(again);
    loop.Stop();
}

// Deeper than any stack: every frame keeps its bytes.
int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return depth == 0 ? frame[0] : Recurse(depth - 1) + frame[0];
}

TEST(FiberLoopDeathTest, AStackThatOverflowsHitsItsGuardPage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CFiberLoop loop(64 * 1024);
            loop.Start();
            std::promise<int> result;
            loop.Spawn([&] { result.set_value(Recurse(1000)); });
            std::printf("%d\n", result.get_future().get());
        },
        "");
}

} // namespace
