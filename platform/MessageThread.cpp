#include "platform/MessageThread.h"

#include "platform/FiberLoop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

int CMessageThread::CEndSignal::Wait() const
{
    std::unique_lock<std::mutex> guard(lock);
    ended.wait(guard, [this] { return done; });
    return code;
}

bool CMessageThread::CEndSignal::WaitFor(unsigned milliseconds) const
{
    std::unique_lock<std::mutex> guard(lock);
    return ended.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return done; });
}

bool CMessageThread::CEndSignal::HasEnded() const
{
    std::lock_guard<std::mutex> guard(lock);
    return done;
}

void CMessageThread::CEndSignal::Signal(int exitCode)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        code = exitCode;
    }
    ended.notify_all();
}

CMessageThread::CMessageThread(bool deleteWhenEnded)
    : deleteWhenEnded(deleteWhenEnded), endSignal(std::make_shared<CEndSignal>())
{
}

namespace {

std::atomic<CFiberLoop*> fiberLoop{nullptr};

} // namespace

void CMessageThread::RunOn(CFiberLoop* loop)
{
    fiberLoop.store(loop);
}

CMessageThread::~CMessageThread()
{
    for (int descriptor : {wakeDescriptor, quitDescriptor}) {
        if (fiberHost != nullptr) {
            fiberHost->ReleaseSignal(descriptor);
        } else if (descriptor >= 0) {
            close(descriptor);
        }
    }
}

bool CMessageThread::Begin()
{
    if (wakeDescriptor != -1)
        return false;
    // On a fiber loop the wake-up and the quit are the loop's signals, which take no descriptor:
    // thousands of sessions then need no more than their sockets.
    CFiberLoop* loop = fiberLoop.load();
    if (loop != nullptr) {
        fiberHost = loop;
        wakeDescriptor = loop->MakeSignal();
        quitDescriptor = loop->MakeSignal();
        if (loop->Spawn([this, end = endSignal] { Main(this, end); }))
            return true;
        loop->ReleaseSignal(wakeDescriptor);
        loop->ReleaseSignal(quitDescriptor);
        wakeDescriptor = quitDescriptor = -1;
        fiberHost = nullptr;
        return false;
    }
    wakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    quitDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeDescriptor >= 0 && quitDescriptor >= 0) {
        try {
            std::thread(Main, this, endSignal).detach();
            return true;
        } catch (const std::system_error&) {
        }
    }
    for (int* descriptor : {&wakeDescriptor, &quitDescriptor}) {
        if (*descriptor >= 0)
            close(*descriptor);
        *descriptor = -1;
    }
    return false;
}

bool CMessageThread::Post(unsigned message, std::intptr_t first, std::intptr_t second)
{
    return Enqueue({message, first, second, false, false});
}

bool CMessageThread::PostQuitting(unsigned message, std::intptr_t first, std::intptr_t second)
{
    return Enqueue({message, first, second, false, true});
}

void CMessageThread::EndLoop(int exitCode)
{
    // The quit entry goes behind what waits, like any message; it cannot be coalesced.
    while (!Enqueue({0, exitCode, 0, true, false})) {
    }
}

void CMessageThread::CoalesceWhileWaiting(unsigned message, std::intptr_t first)
{
    std::lock_guard<std::mutex> guard(queueLock);
    coalescing.push_back({message, first});
}

void CMessageThread::Main(CMessageThread* self, std::shared_ptr<CEndSignal> endSignal)
{
    const int exitCode = self->OnStart() ? self->Run() : -1;
    if (self->deleteWhenEnded) {
        // A poster still inside Enqueue finishes before the object goes.
        {
            std::lock_guard<std::mutex> guard(self->queueLock);
        }
        delete self;
    }
    // Nothing of the object may be touched from here on: it may be gone.
    endSignal->Signal(exitCode);
}

int CMessageThread::Run()
{
    for (;;) {
        int errorCode = 0;
        if (WaitForActivity(HasMessages(), errorCode)) {
            OnDescriptorClosed(errorCode);
            continue;
        }
        SMessage entry;
        if (!TakeMessage(entry))
            continue;
        if (entry.quit)
            return static_cast<int>(entry.first);
        OnMessage(entry.message, entry.first, entry.second);
    }
}

bool CMessageThread::Enqueue(const SMessage& entry)
{
    std::lock_guard<std::mutex> guard(queueLock);
    if (IsWaiting(entry))
        return true;
    try {
        queue.push_back(entry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Woken under the lock: once the loop can see the entry (a quit, say) it may end and delete
    // the object, which must not happen while the poster still reaches into it.
    if (entry.quitting)
        RaiseQuitSignal();
    Wake();
    return true;
}

bool CMessageThread::IsWaiting(const SMessage& entry) const
{
    if (entry.quit)
        return false;
    const bool coalesces =
        std::any_of(coalescing.begin(), coalescing.end(), [&entry](const SCoalescing& rule) {
            return rule.message == entry.message && rule.first == entry.first;
        });
    return coalesces && std::any_of(queue.begin(), queue.end(), [&entry](const SMessage& other) {
               return !other.quit && other.message == entry.message && other.first == entry.first;
           });
}

bool CMessageThread::HasMessages() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return !queue.empty();
}

bool CMessageThread::TakeMessage(SMessage& entry)
{
    std::lock_guard<std::mutex> guard(queueLock);
    if (queue.empty())
        return false;
    entry = queue.front();
    queue.pop_front();
    return true;
}

bool CMessageThread::WaitForActivity(bool messagesWaiting, int& errorCode)
{
    pollfd descriptors[2] = {{wakeDescriptor, POLLIN, 0}, {watched, POLLRDHUP, 0}};
    const nfds_t count = watched >= 0 ? 2 : 1;
    // With messages waiting only look, so a close seen now still goes before the next message.
    const int timeout = messagesWaiting ? 0 : -1;
    int ready;
    do {
        ready = CFiberLoop::Poll(descriptors, count, timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    if ((descriptors[0].revents & POLLIN) != 0)
        DrainWake();
    if (count < 2 || (descriptors[1].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0)
        return false;
    errorCode = 0;
    socklen_t length = sizeof errorCode;
    if (getsockopt(watched, SOL_SOCKET, SO_ERROR, &errorCode, &length) != 0)
        errorCode = 0;
    // One report per watch: the owner clears or replaces it when it drops the connection.
    watched = -1;
    return true;
}

bool CMessageThread::WaitForQuit(unsigned milliseconds) const
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    pollfd quit = {quitDescriptor, POLLIN, 0};
    for (;;) {
        if (IsQuitSignalled())
            return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // Without a descriptor the poll is only a sleep; the flag above still ends it after.
        const int ready =
            CFiberLoop::Poll(&quit, quitDescriptor != -1 ? 1 : 0, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            return IsQuitSignalled();
    }
}

void CMessageThread::RaiseQuitSignal()
{
    quitSignalled.store(true);
    if (fiberHost != nullptr) {
        fiberHost->RaiseSignal(quitDescriptor);
        return;
    }
    const std::uint64_t one = 1;
    // Never read: once raised, the descriptor stays readable for every later wait.
    [[maybe_unused]] const ssize_t written = write(quitDescriptor, &one, sizeof one);
}

void CMessageThread::Wake()
{
    if (fiberHost != nullptr) {
        fiberHost->RaiseSignal(wakeDescriptor);
        return;
    }
    const std::uint64_t one = 1;
    // A full counter still wakes the loop, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(wakeDescriptor, &one, sizeof one);
}

void CMessageThread::DrainWake()
{
    if (fiberHost != nullptr) {
        fiberHost->ClearSignal(wakeDescriptor);
        return;
    }
    std::uint64_t count;
    [[maybe_unused]] const ssize_t got = read(wakeDescriptor, &count, sizeof count);
}
