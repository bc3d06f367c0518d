#pragma once

#include <string>

// A lock file that only one process at a time can hold: the first monitor of a program folder
// holds it for its whole run, and the kernel lets go of it when that process ends in any way, so
// a killed monitor leaves nothing stale behind.
class CInstanceLock
{
public:
    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    enum class EResult
    {
        Acquired,      // this process is the one
        HeldElsewhere, // another process holds it
        Failed,        // the file could not be opened (see errno)
    };

    // Opens (creating with mode 0600, never through a link) and locks `path` without waiting.
    EResult TryAcquire(const std::string& path);
    bool IsHeld() const { return fd >= 0; }

private:
    int fd = -1;
};
