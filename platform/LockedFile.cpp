#include "platform/LockedFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kReadChunk = 4096;

// Never blocked on a FIFO, never inherited by a started program; a file that is written is
// never reached through a link. Only reading may follow one.
int OpenFlags(CLockedFile::EAccess access)
{
    constexpr int kAlways = O_NONBLOCK | O_CLOEXEC;
    switch (access) {
    case CLockedFile::EAccess::Read:
        return O_RDONLY | kAlways;
    case CLockedFile::EAccess::ReadNoLink:
        return O_RDONLY | O_NOFOLLOW | kAlways;
    case CLockedFile::EAccess::Create:
        // Not O_TRUNC: the file is emptied only once its lock is held, never under another writer.
        return O_WRONLY | O_CREAT | O_NOFOLLOW | kAlways;
    case CLockedFile::EAccess::Append:
        return O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | kAlways;
    case CLockedFile::EAccess::Temporary:
        return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kAlways;
    }
    return O_RDONLY | kAlways;
}

[[noreturn]] void RaiseErrno(int error, const std::string& path)
{
    throw CFileException(CFileException::CauseFromErrno(error), path, error);
}

std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "an entry of an unknown kind";
}

// The error number that opening without following links gives for each kind.
int ErrorOfKind(mode_t mode)
{
    if (S_ISLNK(mode))
        return ELOOP;
    if (S_ISDIR(mode))
        return EISDIR;
    return EINVAL;
}

[[noreturn]] void RaiseWrongKind(mode_t mode, const std::string& path)
{
    throw CFileException(CFileException::NotRegularFile, path,
                         KindOf(mode) + ", not a regular file", ErrorOfKind(mode));
}

// Refuses whatever stands at `path` unless it is a regular file or nothing at all. Checked
// before the open too, because opening a device can act on it.
void RefuseOtherKinds(const std::string& path, bool followLink)
{
    struct stat info
    {
    };
    const int got = followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    if (got == 0 && !S_ISREG(info.st_mode))
        RaiseWrongKind(info.st_mode, path);
}

// True when the descriptor is still the file that `path` names (not unlinked or replaced).
bool StillNamedBy(int fd, const std::string& path)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

void CLockedFile::RemoveStale(const std::string& path)
{
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return;
        RaiseErrno(errno, path);
    }
    // A folder may hold someone's files: it is not removed.
    if (S_ISDIR(info.st_mode))
        RaiseWrongKind(info.st_mode, path);
    // A link, FIFO or device of that name goes by its name alone, never opened or followed.
    int stale = -1;
    if (S_ISREG(info.st_mode)) {
        stale = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (stale < 0 && errno == ENOENT)
            return;
        if (stale < 0)
            RaiseErrno(errno, path);
        // A file that another writer holds, or has just put in the stale one's place, is theirs.
        if (flock(stale, LOCK_EX | LOCK_NB) != 0 || !StillNamedBy(stale, path)) {
            close(stale);
            RaiseErrno(EWOULDBLOCK, path);
        }
    }
    const int removed = unlink(path.c_str());
    const int error = errno;
    if (stale >= 0)
        close(stale);
    if (removed != 0 && error != ENOENT)
        RaiseErrno(error, path);
}

int CLockedFile::OpenTemporary(const std::string& path, mode_t mode)
{
    RemoveStale(path);
    const int opened = open(path.c_str(), OpenFlags(EAccess::Temporary), mode);
    // Another writer created it between the removal and the creation.
    if (opened < 0)
        RaiseErrno(errno == EEXIST ? EWOULDBLOCK : errno, path);
    return opened;
}

CLockedFile::~CLockedFile()
{
    // A failure's cause, set just before the file goes out of scope, outlives the close.
    const int cause = errno;
    Close();
    errno = cause;
}

void CLockedFile::Open(const std::string& newPath, EAccess access, EShare share, mode_t mode)
{
    if (fd >= 0)
        throw CFileException(CFileException::Generic, newPath);
    const bool followLink = access == EAccess::Read;
    if (access != EAccess::Temporary)
        RefuseOtherKinds(newPath, followLink);
    const int opened = access == EAccess::Temporary
                           ? OpenTemporary(newPath, mode)
                           : open(newPath.c_str(), OpenFlags(access), mode);
    if (opened < 0) {
        const int error = errno;
        // A link or another kind put there since the check: say what it is.
        RefuseOtherKinds(newPath, followLink);
        RaiseErrno(error, newPath);
    }
    const auto fail = [&](int error) {
        close(opened);
        RaiseErrno(error, newPath);
    };
    struct stat info
    {
    };
    if (fstat(opened, &info) != 0)
        fail(errno);
    if (!S_ISREG(info.st_mode)) {
        close(opened);
        RaiseWrongKind(info.st_mode, newPath);
    }
    const int lockMode = share == EShare::None || access == EAccess::Temporary ? LOCK_EX : LOCK_SH;
    if (flock(opened, lockMode | LOCK_NB) != 0)
        fail(errno == EINTR ? EWOULDBLOCK : errno);
    if (access == EAccess::Create && ftruncate(opened, 0) != 0)
        fail(errno);
    // A leftover file keeps its old permissions through open, and the umask narrows a new
    // file's; give it the wanted ones.
    if ((access == EAccess::Create || access == EAccess::Temporary) && fchmod(opened, mode) != 0)
        fail(errno);
    fd = opened;
    path = newPath;
    buffer.clear();
    bufferPos = 0;
    atEnd = false;
    sizeLimit = 0;
    readSoFar = 0;
}

void CLockedFile::LimitSize(std::size_t limit)
{
    struct stat info
    {
    };
    if (fd < 0 || fstat(fd, &info) != 0)
        throw CFileException(CFileException::Generic, path);
    sizeLimit = limit;
    if (static_cast<std::size_t>(info.st_size) > limit)
        throw CFileException(CFileException::TooLarge, path);
}

bool CLockedFile::TryOpen(const std::string& newPath, EAccess access, EShare share, mode_t mode)
{
    try {
        Open(newPath, access, share, mode);
        return true;
    } catch (const CFileException& error) {
        errno = error.Error();
        return false;
    }
}

bool CLockedFile::Stat(struct stat& status) const
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    return fstat(fd, &status) == 0;
}

std::size_t CLockedFile::ReadFromFile(char* data, std::size_t size)
{
    for (;;) {
        const ssize_t got = read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw CFileException(CFileException::Generic, path, errno);
        if (got == 0) {
            atEnd = true;
            return 0;
        }
        readSoFar += static_cast<std::size_t>(got);
        // A file that grows, or says it is smaller than it reads, is stopped all the same.
        if (sizeLimit != 0 && readSoFar > sizeLimit)
            throw CFileException(CFileException::TooLarge, path);
        return static_cast<std::size_t>(got);
    }
}

bool CLockedFile::FillBuffer()
{
    buffer.erase(0, bufferPos);
    bufferPos = 0;
    char chunk[kReadChunk];
    const std::size_t got = ReadFromFile(chunk, sizeof chunk);
    buffer.append(chunk, got);
    return got != 0;
}

std::size_t CLockedFile::Read(char* data, std::size_t size)
{
    if (fd < 0)
        throw CFileException(CFileException::Generic, path, EBADF);
    // What ReadLine took in but has not returned comes first.
    if (bufferPos < buffer.size()) {
        const std::size_t taken = std::min(size, buffer.size() - bufferPos);
        buffer.copy(data, taken, bufferPos);
        bufferPos += taken;
        return taken;
    }
    return atEnd || size == 0 ? 0 : ReadFromFile(data, size);
}

bool CLockedFile::ReadAt(off_t offset, char* data, std::size_t size)
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool CLockedFile::Truncate(off_t length)
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    return ftruncate(fd, length) == 0;
}

CLockedFile::EReadResult CLockedFile::ReadLine(std::string& line)
{
    if (fd < 0)
        throw CFileException(CFileException::Generic, path);
    std::size_t searchFrom = bufferPos;
    for (;;) {
        const std::size_t feed = buffer.find('\n', searchFrom);
        if (feed != std::string::npos) {
            if (feed - bufferPos > kMaxLineLength)
                throw CFileException(CFileException::Generic, path);
            line.assign(buffer, bufferPos, feed - bufferPos);
            bufferPos = feed + 1;
            return EReadResult::Line;
        }
        if (buffer.size() - bufferPos > kMaxLineLength)
            throw CFileException(CFileException::Generic, path);
        searchFrom = buffer.size() - bufferPos;
        if (atEnd || !FillBuffer())
            break;
    }
    if (bufferPos == buffer.size())
        return EReadResult::End;
    line.assign(buffer, bufferPos, std::string::npos);
    bufferPos = buffer.size();
    return EReadResult::Line;
}

bool CLockedFile::ReadRest(std::string& content, std::size_t limit)
{
    if (fd < 0)
        throw CFileException(CFileException::Generic, path);
    content.assign(buffer, bufferPos, std::string::npos);
    bufferPos = buffer.size();
    while (content.size() <= limit && !atEnd && FillBuffer()) {
        content += buffer;
        bufferPos = buffer.size();
    }
    return content.size() <= limit;
}

bool CLockedFile::Write(const std::string& text)
{
    std::size_t written = 0;
    return Write(text, written);
}

bool CLockedFile::Write(const std::string& text, std::size_t& done)
{
    done = 0;
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool CLockedFile::Sync()
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    return fsync(fd) == 0;
}

bool CLockedFile::Close()
{
    if (fd < 0)
        return true;
    const int closing = fd;
    fd = -1;
    buffer.clear();
    bufferPos = 0;
    // The descriptor is gone after close even when it reports an error; never close it twice.
    return close(closing) == 0;
}

CFileException CLockedFile::FailureAt(int error, const std::string& path)
{
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return CFileException(CFileException::NotRegularFile, path,
                              KindOf(info.st_mode) + ", not a regular file", error);
    return CFileException(CFileException::CauseFromErrno(error), path, error);
}

void CLockedFile::Rename(const std::string& from, const std::string& to)
{
    if (rename(from.c_str(), to.c_str()) != 0)
        RaiseErrno(errno, from);
}

void CLockedFile::Remove(const std::string& path)
{
    if (unlink(path.c_str()) != 0)
        RaiseErrno(errno, path);
}
