#include "platform/FiberLoop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <queue>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <system_error>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define CORVALINK_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVALINK_FIBER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define CORVALINK_FIBER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVALINK_FIBER_TSAN 1
#endif
#endif
#ifdef CORVALINK_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef CORVALINK_FIBER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

// The switch between two stacks. On x86-64 the registers that a call must keep (and the
// floating-point control words) are pushed on the stack being left, and popped from the one
// taken; unlike swapcontext it makes no system call for the signal mask, which every fiber of
// the loop shares with its thread. Elsewhere ucontext does it.
#if defined(__x86_64__)
#define CORVALINK_FIBER_ASM_SWITCH 1
extern "C" void CorvalinkFiberSwitch(void** saveStack, void* takeStack);
asm(R"(
    .text
    .p2align 4
    .type CorvalinkFiberSwitch, @function
CorvalinkFiberSwitch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size CorvalinkFiberSwitch, .-CorvalinkFiberSwitch
)");
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The events a descriptor is registered for, once, edge-triggered: a wait first looks with a
// poll of its own, so an edge before the wait is never missed.
constexpr std::uint32_t kWatchedEvents = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLPRI | EPOLLET;
// Reported whatever a wait asked for, as poll(2) does.
constexpr short kAlwaysReported = POLLERR | POLLHUP | POLLNVAL;
constexpr int kEventsPerWait = 256;

struct SFiber
{
#ifdef CORVALINK_FIBER_ASM_SWITCH
    void* stackPointer = nullptr; // saved while it is switched out
#else
    ucontext_t context{};
#endif
    void* mapping = nullptr; // the guard page and the stack
    std::size_t mapped = 0;
    char* stack = nullptr; // the stack's lowest byte, above the guard page
    std::size_t stackSize = 0;
    std::function<void()> task;
    pollfd* waited = nullptr; // the wait's descriptors while it is parked
    nfds_t waitedCount = 0;
    int ready = 0;          // descriptors with events, for the wait's result
    std::uint64_t wait = 0; // the number of its current wait, so an old timer is told apart
    bool parked = false;
    bool done = false;
    // Timers of its waits still in the loop's queue: the record outlives its stack until the
    // last is gone.
    std::size_t timers = 0;
    void* tsanFiber = nullptr;
};

struct STimer
{
    Clock::time_point due;
    std::uint64_t wait;
    SFiber* fiber;
    bool operator>(const STimer& other) const { return due > other.due; }
};

struct SWatch
{
    bool registered = false;
    SFiber* waiter = nullptr;
    nfds_t index = 0; // in the waiter's descriptors
    // Events seen since the descriptor was last found without them: only then may a wait find
    // it ready without an edge to come, so only then does it look first.
    std::uint32_t seen = 0;
};

// A signal of the loop: a readable flag for the loop's waits that takes no descriptor.
struct SSignal
{
    bool inUse = false;
    bool raised = false;
    SFiber* waiter = nullptr;
    nfds_t index = 0;
};

// Signals are named by numbers below -1: never a descriptor, and poll(2) passes them over.
constexpr int kFirstSignal = -2;

std::size_t SlotOf(int signal)
{
    return static_cast<std::size_t>(kFirstSignal - signal);
}

} // namespace

struct CFiberLoop::SState
{
    int epoll = -1;
    int wake = -1; // raised by Spawn and Stop
    std::mutex lock;
    std::vector<SFiber*> incoming; // under the lock
    // Under the lock: the signals, the free slots, and the ones raised by other threads whose
    // waiters the loop is still to wake.
    std::vector<SSignal> signals;
    std::vector<std::size_t> freeSignals;
    std::vector<std::size_t> raisedElsewhere;
    bool running = false;  // under the lock: Spawn is taken
    bool stopping = false; // under the lock
    // The loop thread's alone:
    std::vector<SFiber*> runnable;
    std::priority_queue<STimer, std::vector<STimer>, std::greater<>> timers;
    std::vector<SWatch> watches; // by descriptor
#ifdef CORVALINK_FIBER_ASM_SWITCH
    void* loopStackPointer = nullptr;
#else
    ucontext_t loopContext{};
#endif
    const void* loopStack = nullptr; // the loop thread's stack, for AddressSanitizer
    std::size_t loopStackSize = 0;
    void* loopTsanFiber = nullptr;
};

namespace {

thread_local CFiberLoop::SState* currentLoop = nullptr; // on a loop's thread
thread_local SFiber* currentFiber = nullptr;            // while a fiber runs

// From the loop to `fiber`, until it waits or returns.
void SwitchIn(CFiberLoop::SState& loop, SFiber& fiber)
{
    currentFiber = &fiber;
#ifdef CORVALINK_FIBER_ASAN
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, fiber.stack, fiber.stackSize);
#endif
#ifdef CORVALINK_FIBER_TSAN
    __tsan_switch_to_fiber(fiber.tsanFiber, 0);
#endif
#ifdef CORVALINK_FIBER_ASM_SWITCH
    CorvalinkFiberSwitch(&loop.loopStackPointer, fiber.stackPointer);
#else
    swapcontext(&loop.loopContext, &fiber.context);
#endif
#ifdef CORVALINK_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    currentFiber = nullptr;
}

// From `fiber` back to the loop; a fiber that has returned never comes back.
void SwitchOut(CFiberLoop::SState& loop, SFiber& fiber)
{
#ifdef CORVALINK_FIBER_ASAN
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(fiber.done ? nullptr : &fakeStack, loop.loopStack,
                                   loop.loopStackSize);
#endif
#ifdef CORVALINK_FIBER_TSAN
    __tsan_switch_to_fiber(loop.loopTsanFiber, 0);
#endif
#ifdef CORVALINK_FIBER_ASM_SWITCH
    CorvalinkFiberSwitch(&fiber.stackPointer, loop.loopStackPointer);
#else
    swapcontext(&fiber.context, &loop.loopContext);
#endif
#ifdef CORVALINK_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, &loop.loopStack, &loop.loopStackSize);
#endif
}

void FiberMain()
{
    CFiberLoop::SState& loop = *currentLoop;
    SFiber& fiber = *currentFiber;
#ifdef CORVALINK_FIBER_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &loop.loopStack, &loop.loopStackSize);
#endif
    // As on a thread of its own, an exception that leaves the task ends the program.
    try {
        fiber.task();
    } catch (...) {
        std::terminate();
    }
    fiber.task = nullptr; // what it holds goes on its own stack
    fiber.done = true;
    SwitchOut(loop, fiber);
}

// The stack of a fiber that has not run yet, as the switch leaves one: its first switch in
// "returns" into FiberMain.
void Prepare(SFiber& fiber)
{
#ifdef CORVALINK_FIBER_ASM_SWITCH
    constexpr std::uint32_t kDefaultMxcsr = 0x1f80; // every exception masked, round to nearest
    constexpr std::uint16_t kDefaultFpuControl = 0x037f;
    constexpr std::size_t kSavedRegisters = 6;
    auto top =
        reinterpret_cast<std::uintptr_t>(fiber.stack + fiber.stackSize) & ~std::uintptr_t{15};
    auto* slot = reinterpret_cast<std::uint64_t*>(top);
    *--slot = 0; // FiberMain's own return address: it never returns
    *--slot = reinterpret_cast<std::uint64_t>(&FiberMain);
    for (std::size_t i = 0; i < kSavedRegisters; ++i)
        *--slot = 0;
    *--slot = kDefaultMxcsr | (std::uint64_t{kDefaultFpuControl} << 32);
    fiber.stackPointer = slot;
#else
    getcontext(&fiber.context);
    fiber.context.uc_stack.ss_sp = fiber.stack;
    fiber.context.uc_stack.ss_size = fiber.stackSize;
    fiber.context.uc_link = nullptr;
    makecontext(&fiber.context, FiberMain, 0);
#endif
}

void Raise(int descriptor)
{
    const std::uint64_t one = 1;
    // A full counter still wakes the loop.
    [[maybe_unused]] const ssize_t written = write(descriptor, &one, sizeof one);
}

void Drain(int descriptor)
{
    std::uint64_t count;
    [[maybe_unused]] const ssize_t got = read(descriptor, &count, sizeof count);
}

std::size_t ResidentBytes(const SFiber& fiber)
{
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages((fiber.stackSize + page - 1) / page);
    if (mincore(fiber.stack, fiber.stackSize, pages.data()) != 0)
        return 0;
    return static_cast<std::size_t>(std::count_if(pages.begin(), pages.end(),
                                                  [](unsigned char p) { return (p & 1) != 0; })) *
           static_cast<std::size_t>(page);
}

bool Watch(CFiberLoop::SState& loop, int descriptor, SFiber& fiber, nfds_t index)
{
    if (static_cast<std::size_t>(descriptor) >= loop.watches.size())
        loop.watches.resize(std::max<std::size_t>(descriptor + 1, loop.watches.size() * 2));
    SWatch& watch = loop.watches[descriptor];
    if (!watch.registered) {
        epoll_event event{};
        event.events = kWatchedEvents;
        event.data.fd = descriptor;
        if (epoll_ctl(loop.epoll, EPOLL_CTL_ADD, descriptor, &event) != 0 && errno != EEXIST)
            return false;
        watch.registered = true;
    }
    watch.waiter = &fiber;
    watch.index = index;
    return true;
}

void Unwatch(CFiberLoop::SState& loop, pollfd* descriptors, nfds_t count, const SFiber& fiber)
{
    for (nfds_t i = 0; i < count; ++i) {
        const int descriptor = descriptors[i].fd;
        if (descriptor >= 0 && static_cast<std::size_t>(descriptor) < loop.watches.size() &&
            loop.watches[descriptor].waiter == &fiber)
            loop.watches[descriptor].waiter = nullptr;
    }
}

void Resume(CFiberLoop::SState& loop, SFiber& fiber)
{
    fiber.parked = false;
    loop.runnable.push_back(&fiber);
}

// Under the loop's lock, on its thread.
void WakeSignalWaiter(CFiberLoop::SState& loop, SSignal& signal)
{
    SFiber* fiber = signal.waiter;
    if (fiber == nullptr || !fiber->parked)
        return;
    pollfd& waited = fiber->waited[signal.index];
    if ((waited.events & POLLIN) == 0)
        return;
    waited.revents = POLLIN;
    ++fiber->ready;
    Resume(loop, *fiber);
}

bool TimerOfWaitUnderWay(const STimer& timer)
{
    const SFiber& fiber = *timer.fiber;
    return !fiber.done && fiber.parked && fiber.wait == timer.wait;
}

// One timer of `fiber` has left the queue; the record of a fiber that has returned goes with its
// last.
void DropTimer(SFiber& fiber)
{
    if (--fiber.timers == 0 && fiber.done)
        delete &fiber;
}

// Takes out the earliest timers while their waits have ended (most waits end before their time
// is up): the loop then sleeps until a wait under way times out, rather than waking for each
// wait that is over.
void DropEndedTimers(CFiberLoop::SState& loop)
{
    while (!loop.timers.empty() && !TimerOfWaitUnderWay(loop.timers.top())) {
        SFiber& fiber = *loop.timers.top().fiber;
        loop.timers.pop();
        DropTimer(fiber);
    }
}

void OnEvent(CFiberLoop::SState& loop, const epoll_event& event)
{
    const int descriptor = event.data.fd;
    if (static_cast<std::size_t>(descriptor) >= loop.watches.size())
        return;
    SWatch& watch = loop.watches[descriptor];
    watch.seen |= event.events;
    SFiber* fiber = watch.waiter;
    if (fiber == nullptr || !fiber->parked)
        return; // nobody waits: the next wait looks for itself
    pollfd& waited = fiber->waited[watch.index];
    const short events = static_cast<short>(event.events) & (waited.events | kAlwaysReported);
    if (events == 0)
        return;
    waited.revents = events;
    ++fiber->ready;
    Resume(loop, *fiber);
}

} // namespace

CFiberLoop::CFiberLoop(std::size_t stackBytes)
    : stackBytes(
          std::max<std::size_t>(stackBytes, 4 * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))),
      state(std::make_unique<SState>())
{
}

CFiberLoop::~CFiberLoop()
{
    Stop();
    for (int descriptor : {state->epoll, state->wake})
        if (descriptor >= 0)
            close(descriptor);
}

bool CFiberLoop::Start()
{
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->running || state->epoll >= 0)
        return false;
    state->epoll = epoll_create1(EPOLL_CLOEXEC);
    state->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = state->wake;
    if (state->epoll < 0 || state->wake < 0 ||
        epoll_ctl(state->epoll, EPOLL_CTL_ADD, state->wake, &event) != 0)
        return false;
    try {
        thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    state->running = true;
    return true;
}

bool CFiberLoop::Spawn(std::function<void()> task)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = (stackBytes + page - 1) / page * page;
    auto fiber = std::make_unique<SFiber>();
    fiber->mapped = size + page;
    fiber->mapping = mmap(nullptr, fiber->mapped, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (fiber->mapping == MAP_FAILED)
        return false;
    // The guard page: a stack that overflows faults there instead of writing over memory.
    if (mprotect(fiber->mapping, page, PROT_NONE) != 0) {
        munmap(fiber->mapping, fiber->mapped);
        return false;
    }
    fiber->stack = static_cast<char*>(fiber->mapping) + page;
    fiber->stackSize = size;
    fiber->task = std::move(task);
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (!state->running || state->stopping) {
            munmap(fiber->mapping, fiber->mapped);
            return false;
        }
        state->incoming.push_back(fiber.get());
        ++fibers;
    }
    fiber.release();
    Raise(state->wake);
    return true;
}

void CFiberLoop::Stop()
{
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (!state->running)
            return;
        state->stopping = true;
    }
    Raise(state->wake);
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> guard(state->lock);
    state->running = false;
}

int CFiberLoop::Poll(pollfd* descriptors, nfds_t count, int timeoutMs)
{
    SFiber* fiber = currentFiber;
    if (fiber == nullptr)
        return poll(descriptors, count, timeoutMs);
    SState& loop = *currentLoop;
    // Raised signals answer at once; the others take the fiber as their waiter.
    bool anySignal = false;
    for (nfds_t i = 0; i < count && !anySignal; ++i)
        anySignal = descriptors[i].fd < -1;
    if (anySignal) {
        std::lock_guard<std::mutex> guard(loop.lock);
        int raised = 0;
        for (nfds_t i = 0; i < count; ++i) {
            const int signal = descriptors[i].fd;
            const bool ready = signal < -1 && SlotOf(signal) < loop.signals.size() &&
                               loop.signals[SlotOf(signal)].raised &&
                               (descriptors[i].events & POLLIN) != 0;
            descriptors[i].revents = ready ? POLLIN : 0;
            raised += ready ? 1 : 0;
        }
        if (raised > 0)
            return raised;
    }
    if (timeoutMs == 0)
        return poll(descriptors, count, timeoutMs);
    // A descriptor that had an edge since it was last found without it may be ready with no
    // edge to come: then the wait looks first. One never watched before needs no look, as
    // epoll tells what is ready as it takes it.
    bool look = false;
    for (nfds_t i = 0; i < count && !look; ++i) {
        const int descriptor = descriptors[i].fd;
        look = descriptor >= 0 && static_cast<std::size_t>(descriptor) < loop.watches.size() &&
               (loop.watches[descriptor].seen &
                static_cast<std::uint32_t>(descriptors[i].events | kAlwaysReported)) != 0;
    }
    if (look) {
        const int now = poll(descriptors, count, 0);
        if (now != 0)
            return now;
        for (nfds_t i = 0; i < count; ++i)
            Drained(descriptors[i].fd, descriptors[i].events);
    }
    for (nfds_t i = 0; i < count; ++i) {
        descriptors[i].revents = 0;
        if (descriptors[i].fd >= 0 && !Watch(loop, descriptors[i].fd, *fiber, i)) {
            // A descriptor epoll cannot take (none that a session uses): wait as a thread does.
            Unwatch(loop, descriptors, count, *fiber);
            return poll(descriptors, count, timeoutMs);
        }
    }
    if (anySignal) {
        // Under the lock that a raise takes: a raise from now on finds its waiter, and one
        // since the look (from another thread) ends the wait before it begins.
        std::lock_guard<std::mutex> guard(loop.lock);
        for (nfds_t i = 0; i < count; ++i) {
            const int signal = descriptors[i].fd;
            if (signal < -1 && SlotOf(signal) < loop.signals.size() &&
                loop.signals[SlotOf(signal)].raised) {
                Unwatch(loop, descriptors, count, *fiber);
                descriptors[i].revents = POLLIN;
                return 1;
            }
        }
        for (nfds_t i = 0; i < count; ++i) {
            const int signal = descriptors[i].fd;
            if (signal < -1 && SlotOf(signal) < loop.signals.size()) {
                loop.signals[SlotOf(signal)].waiter = fiber;
                loop.signals[SlotOf(signal)].index = i;
            }
        }
    }
    fiber->waited = descriptors;
    fiber->waitedCount = count;
    fiber->ready = 0;
    fiber->parked = true;
    ++fiber->wait;
    if (timeoutMs > 0) {
        loop.timers.push({Clock::now() + std::chrono::milliseconds(timeoutMs), fiber->wait, fiber});
        ++fiber->timers;
    }
    SwitchOut(loop, *fiber);
    Unwatch(loop, descriptors, count, *fiber);
    if (anySignal) {
        std::lock_guard<std::mutex> guard(loop.lock);
        for (nfds_t i = 0; i < count; ++i) {
            const int signal = descriptors[i].fd;
            if (signal < -1 && SlotOf(signal) < loop.signals.size() &&
                loop.signals[SlotOf(signal)].waiter == fiber)
                loop.signals[SlotOf(signal)].waiter = nullptr;
        }
    }
    fiber->waited = nullptr;
    return fiber->ready;
}

int CFiberLoop::MakeSignal()
{
    std::lock_guard<std::mutex> guard(state->lock);
    std::size_t slot = state->signals.size();
    if (!state->freeSignals.empty()) {
        slot = state->freeSignals.back();
        state->freeSignals.pop_back();
    } else {
        state->signals.emplace_back();
    }
    state->signals[slot] = SSignal();
    state->signals[slot].inUse = true;
    return kFirstSignal - static_cast<int>(slot);
}

void CFiberLoop::ReleaseSignal(int signal)
{
    std::lock_guard<std::mutex> guard(state->lock);
    if (signal >= -1 || SlotOf(signal) >= state->signals.size() ||
        !state->signals[SlotOf(signal)].inUse)
        return;
    state->signals[SlotOf(signal)] = SSignal();
    state->freeSignals.push_back(SlotOf(signal));
}

void CFiberLoop::RaiseSignal(int signal)
{
    bool wakeLoop = false;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (signal >= -1 || SlotOf(signal) >= state->signals.size())
            return;
        SSignal& raised = state->signals[SlotOf(signal)];
        if (!raised.inUse || raised.raised)
            return; // raised already: its waiter has been told
        raised.raised = true;
        if (currentLoop == state.get()) {
            WakeSignalWaiter(*state, raised);
        } else {
            // The waiters are the loop's: it wakes them at its next turn.
            wakeLoop = state->raisedElsewhere.empty();
            state->raisedElsewhere.push_back(SlotOf(signal));
        }
    }
    if (wakeLoop)
        Raise(state->wake);
}

void CFiberLoop::ClearSignal(int signal)
{
    std::lock_guard<std::mutex> guard(state->lock);
    if (signal < -1 && SlotOf(signal) < state->signals.size())
        state->signals[SlotOf(signal)].raised = false;
}

void CFiberLoop::Drained(int descriptor, short events)
{
    SState* loop = currentLoop;
    if (loop != nullptr && descriptor >= 0 &&
        static_cast<std::size_t>(descriptor) < loop->watches.size())
        loop->watches[descriptor].seen &= ~static_cast<std::uint32_t>(events);
}

bool CFiberLoop::KnownDrained(int descriptor, short events)
{
    SState* loop = currentLoop;
    if (loop == nullptr || currentFiber == nullptr || descriptor < 0 ||
        static_cast<std::size_t>(descriptor) >= loop->watches.size())
        return false;
    const SWatch& watch = loop->watches[descriptor];
    return watch.registered &&
           (watch.seen & static_cast<std::uint32_t>(events | kAlwaysReported)) == 0;
}

void CFiberLoop::Forget(int descriptor)
{
    SState* loop = currentLoop;
    if (loop != nullptr && descriptor >= 0 &&
        static_cast<std::size_t>(descriptor) < loop->watches.size())
        loop->watches[descriptor] = SWatch();
}

bool CFiberLoop::InFiber()
{
    return currentFiber != nullptr;
}

void CFiberLoop::Run()
{
    SState& loop = *state;
    currentLoop = &loop;
#ifdef CORVALINK_FIBER_TSAN
    loop.loopTsanFiber = __tsan_get_current_fiber();
#endif
    std::vector<SFiber*> batch;
    epoll_event events[kEventsPerWait];
    for (;;) {
        bool stopping = false;
        {
            std::lock_guard<std::mutex> guard(loop.lock);
            for (SFiber* fiber : loop.incoming) {
                Prepare(*fiber);
#ifdef CORVALINK_FIBER_TSAN
                fiber->tsanFiber = __tsan_create_fiber(0);
#endif
                loop.runnable.push_back(fiber);
            }
            loop.incoming.clear();
            for (const std::size_t slot : loop.raisedElsewhere)
                if (slot < loop.signals.size() && loop.signals[slot].raised)
                    WakeSignalWaiter(loop, loop.signals[slot]);
            loop.raisedElsewhere.clear();
            stopping = loop.stopping;
        }
        while (!loop.runnable.empty()) {
            batch.swap(loop.runnable);
            for (SFiber* fiber : batch) {
                SwitchIn(loop, *fiber);
                if (!fiber->done)
                    continue;
#ifdef CORVALINK_FIBER_TSAN
                __tsan_destroy_fiber(fiber->tsanFiber);
#endif
                const std::size_t touched = ResidentBytes(*fiber);
                std::size_t deepest = deepestStack.load();
                while (touched > deepest && !deepestStack.compare_exchange_weak(deepest, touched)) {
                }
                munmap(fiber->mapping, fiber->mapped);
                fiber->mapping = nullptr;
                if (fiber->timers == 0)
                    delete fiber;
                --fibers;
            }
            batch.clear();
        }
        if (stopping && fibers.load() == 0)
            break;
        DropEndedTimers(loop);
        int timeout = -1;
        if (!loop.timers.empty()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(loop.timers.top().due - Clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        const int count = epoll_wait(loop.epoll, events, kEventsPerWait, timeout);
        for (int i = 0; i < count; ++i) {
            if (events[i].data.fd == loop.wake)
                Drain(loop.wake);
            else
                OnEvent(loop, events[i]);
        }
        const auto now = Clock::now();
        while (!loop.timers.empty() && loop.timers.top().due <= now) {
            const STimer timer = loop.timers.top();
            loop.timers.pop();
            if (TimerOfWaitUnderWay(timer))
                Resume(loop, *timer.fiber);
            DropTimer(*timer.fiber);
        }
    }
    // Timers of fibers that have returned keep their records until here.
    while (!loop.timers.empty()) {
        SFiber* fiber = loop.timers.top().fiber;
        loop.timers.pop();
        if (--fiber->timers == 0)
            delete fiber;
    }
    currentLoop = nullptr;
}
