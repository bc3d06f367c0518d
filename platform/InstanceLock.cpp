/*
 * Holds an exclusive flock on a regular file through the open descriptor in fd; a failed attempt
 * closes its descriptor and leaves fd at -1.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CInstanceLock::~CInstanceLock()
{
    if (fd >= 0)
        ::close(fd); // releases the lock
}

CInstanceLock::EResult CInstanceLock::TryAcquire(const std::string& path)
{
    // Once held, a further call succeeds without looking at `path`, even a different one.
    if (fd >= 0)
        return EResult::Acquired;
    const int opened =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (opened < 0)
        return EResult::Failed;
    struct stat status = {};
    if (::fstat(opened, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(opened);
        errno = EINVAL;
        return EResult::Failed;
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, so flock's error is saved for the caller.
        const int error = errno;
        ::close(opened);
        errno = error;
        return error == EWOULDBLOCK ? EResult::HeldElsewhere : EResult::Failed;
    }
    fd = opened;
    return EResult::Acquired;
}
