#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <poll.h>
#include <thread>

// Many sequential tasks on one thread. Each task runs as a fiber with a small stack of its own
// (a guard page below it), and a wait of a task through Poll, the fiber's poll(2), lets the loop
// run the others until one of the task's descriptors is ready or its time is up; the loop waits
// for every fiber at once in one epoll_wait. Code that waits through Poll runs unchanged on a
// thread of its own, where Poll is poll(2) itself.
//
// A fiber must not block otherwise for long (a lock held briefly by another thread is fine; a
// wait for another fiber's end would hold the whole loop), and it must not switch while it holds
// a lock. The switches tell AddressSanitizer and ThreadSanitizer about each stack.
class CFiberLoop
{
public:
    // Enough for the drivers' parsing and the name look-up with room to spare; only the pages a
    // fiber touches take memory.
    static constexpr std::size_t kDefaultStackBytes = 256 * 1024;

    explicit CFiberLoop(std::size_t stackBytes = kDefaultStackBytes);
    // Stops the loop (see Stop).
    ~CFiberLoop();
    CFiberLoop(const CFiberLoop&) = delete;
    CFiberLoop& operator=(const CFiberLoop&) = delete;

    // Starts the loop's thread; false when the system cannot make it (or its epoll).
    bool Start();
    // Runs `task` as a fiber on the loop's thread, from any thread (a fiber's too); false when
    // the loop is not running or there is no memory for the stack.
    bool Spawn(std::function<void()> task);
    // Refuses new fibers, waits until every fiber has returned and ends the loop's thread.
    // Never call it from a fiber.
    void Stop();

    // poll(2) for a fiber: the fiber waits, the loop runs the others. On any other thread, or
    // with a timeout of 0, it is poll(2) itself.
    static int Poll(pollfd* descriptors, nfds_t count, int timeoutMs);
    // Called before a descriptor that a fiber has waited on is closed, on the fiber that owns
    // it, so that a later descriptor with the same number is watched afresh. Does nothing
    // outside a fiber.
    static void Forget(int descriptor);
    // Called by the owner of `descriptor` on a fiber when it has just found it without
    // `events` (a read that would block, say): the next wait need not look before it waits.
    // Does nothing outside a fiber.
    static void Drained(int descriptor, short events);
    // True on a fiber when `descriptor` is watched by the loop and has had no edge of `events`
    // since Drained: it has nothing of them now but what came since the loop last looked,
    // which counts as coming a moment later.
    static bool KnownDrained(int descriptor, short events);
    // Signals: flags that the loop's waits take as descriptors (numbers below -1, which poll(2)
    // passes over), readable while raised, for the wake-ups of its fibers without a descriptor
    // each. Made and released on any thread; raised from any thread (on the loop's own without
    // a system call); cleared by the waiting fiber.
    int MakeSignal();
    void ReleaseSignal(int signal);
    void RaiseSignal(int signal);
    void ClearSignal(int signal);
    // True on a fiber of some loop.
    static bool InFiber();

    // Fibers that have not returned yet.
    std::size_t Fibers() const { return fibers.load(); }
    // The most stack that any fiber which has returned had in memory (whole pages).
    std::size_t DeepestStackBytes() const { return deepestStack.load(); }
    std::size_t StackBytes() const { return stackBytes; }

    struct SState;

private:
    void Run();

    const std::size_t stackBytes;
    std::unique_ptr<SState> state;
    std::thread thread;
    std::atomic<std::size_t> fibers{0};
    std::atomic<std::size_t> deepestStack{0};
};
