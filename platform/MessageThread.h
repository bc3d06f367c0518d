#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CFiberLoop;

// A worker thread with its own message queue. Messages (a number and two integers) are handled
// one at a time in posting order by OnMessage. While a descriptor is watched, the loop also
// waits on it for the peer's close (POLLRDHUP and errors, never POLLIN, so unread output does
// not make the loop spin) and reports it through OnDescriptorClosed between two messages.
class CMessageThread
{
public:
    // Tells whoever waits that the thread has finished: its loop has returned and, for a thread
    // that deletes itself, the object is gone. Shared, so it outlives the thread object.
    class CEndSignal
    {
    public:
        // Blocks until the thread has finished; returns its exit code.
        int Wait() const;
        // False when the thread is still running after `milliseconds`.
        bool WaitFor(unsigned milliseconds) const;
        bool HasEnded() const;

    private:
        friend class CMessageThread;
        void Signal(int exitCode);

        mutable std::mutex lock;
        mutable std::condition_variable ended;
        bool done = false;
        int code = 0;
    };

    // A thread made with deleteWhenEnded deletes itself once its loop has returned; it must then
    // be created with new.
    explicit CMessageThread(bool deleteWhenEnded);
    virtual ~CMessageThread();
    CMessageThread(const CMessageThread&) = delete;
    CMessageThread& operator=(const CMessageThread&) = delete;

    // Starts the thread and its loop; false when the system cannot make a thread.
    bool Begin();
    // Where Begin runs the loops of threads from now on: each as a fiber of `loop`, its waits
    // yielding to the others; nullptr (the default) for a thread of each one's own. A program
    // that sets it keeps the loop running until every thread begun on it has ended.
    static void RunOn(CFiberLoop* loop);
    // Queues a message; false when it could not be queued.
    bool Post(unsigned message, std::intptr_t first, std::intptr_t second);
    // Queues a message that ends the thread's work and, once it is queued, raises the quit
    // signal: a wait of the thread that polls QuitSignal() ends at once instead of holding the
    // message back.
    bool PostQuitting(unsigned message, std::intptr_t first, std::intptr_t second);
    // Readable once a quitting message has been posted, for good: the descriptor that the
    // thread's waits poll beside their own (-1 before Begin; a signal of the fiber loop, below
    // -1, for a thread begun on one).
    int QuitSignal() const { return quitDescriptor; }
    bool IsQuitSignalled() const { return quitSignalled.load(); }
    // Called on the thread: waits `milliseconds`, or less when the quit signal is raised
    // meanwhile; true when it was.
    bool WaitForQuit(unsigned milliseconds) const;
    // A message with this number and first value is dropped while an equal one still waits in
    // the queue (the post still reports success), as repeated timer ticks coalesce.
    // Set before Begin.
    void CoalesceWhileWaiting(unsigned message, std::intptr_t first);
    std::shared_ptr<const CEndSignal> GetEndSignal() const { return endSignal; }

protected:
    // Called on the thread itself.
    virtual void OnMessage(unsigned message, std::intptr_t first, std::intptr_t second) = 0;
    // The watched descriptor was closed by the peer or broke; errorCode is the pending socket
    // error (0 for an orderly close). The watch has already ended when this is called.
    virtual void OnDescriptorClosed(int errorCode) = 0;
    // Runs before the loop; false ends the thread at once with exit code -1.
    virtual bool OnStart() { return true; }

    // Asks the loop to end with exitCode once every message already waiting has been handled.
    void EndLoop(int exitCode);
    // Watches `descriptor` for a close from now on (-1: watch nothing). Call on the thread
    // itself, and clear the watch before the descriptor is closed.
    void WatchDescriptor(int descriptor) { watched = descriptor; }

private:
    struct SMessage
    {
        unsigned message;
        std::intptr_t first;
        std::intptr_t second;
        bool quit;
        bool quitting; // raises the quit signal once queued
    };
    struct SCoalescing
    {
        unsigned message;
        std::intptr_t first;
    };

    static void Main(CMessageThread* self, std::shared_ptr<CEndSignal> endSignal);
    int Run();
    bool Enqueue(const SMessage& entry);
    bool IsWaiting(const SMessage& entry) const;
    bool HasMessages() const;
    bool TakeMessage(SMessage& entry);
    // Waits for a message or, while one is watched, the descriptor's close; true on a close.
    bool WaitForActivity(bool messagesWaiting, int& errorCode);
    void Wake();
    void RaiseQuitSignal();
    void DrainWake();

    const bool deleteWhenEnded;
    const std::shared_ptr<CEndSignal> endSignal;
    int wakeDescriptor = -1;
    int quitDescriptor = -1;
    std::atomic<bool> quitSignalled{false};
    int watched = -1; // touched only by the thread itself
    // The loop that runs this thread as a fiber, or nullptr; set by Begin before it runs. Its
    // wake and quit descriptors are then the loop's signals.
    CFiberLoop* fiberHost = nullptr;
    mutable std::mutex queueLock;
    std::deque<SMessage> queue;
    std::vector<SCoalescing> coalescing;
};
