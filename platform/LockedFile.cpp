#include "platform/LockedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kReadChunk = 4096;

int OpenFlags(CLockedFile::Access access)
{
    switch (access) {
    case CLockedFile::Access::Read:
        return O_RDONLY;
    case CLockedFile::Access::Create:
        // Not O_TRUNC: the file is emptied only once its lock is held, never under another writer.
        return O_WRONLY | O_CREAT;
    case CLockedFile::Access::Append:
        return O_WRONLY | O_CREAT | O_APPEND;
    }
    return O_RDONLY;
}

[[noreturn]] void RaiseErrno(int error, const std::string& path)
{
    throw CFileException(CFileException::CauseFromErrno(error), path);
}

} // namespace

CLockedFile::~CLockedFile()
{
    Close();
}

void CLockedFile::Open(const std::string& newPath, Access access, Share share, mode_t mode)
{
    if (fd >= 0)
        throw CFileException(CFileException::Generic, newPath);
    const int opened = open(newPath.c_str(), OpenFlags(access) | O_CLOEXEC, mode);
    if (opened < 0)
        RaiseErrno(errno, newPath);
    const auto fail = [&](int error) {
        close(opened);
        RaiseErrno(error, newPath);
    };
    struct stat info
    {
    };
    if (fstat(opened, &info) != 0)
        fail(errno);
    if (S_ISDIR(info.st_mode))
        fail(EISDIR);
    const int lockMode = share == Share::None ? LOCK_EX : LOCK_SH;
    if (flock(opened, lockMode | LOCK_NB) != 0)
        fail(errno == EINTR ? EWOULDBLOCK : errno);
    if (access == Access::Create) {
        // A leftover file keeps its old permissions through open; give it the wanted ones.
        if (ftruncate(opened, 0) != 0 || fchmod(opened, mode) != 0)
            fail(errno);
    }
    fd = opened;
    path = newPath;
    buffer.clear();
    bufferPos = 0;
    atEnd = false;
}

bool CLockedFile::FillBuffer()
{
    buffer.erase(0, bufferPos);
    bufferPos = 0;
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw CFileException(CFileException::Generic, path);
        if (got == 0) {
            atEnd = true;
            return false;
        }
        buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
}

CLockedFile::ReadResult CLockedFile::ReadLine(std::string& line)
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
            return ReadResult::Line;
        }
        if (buffer.size() - bufferPos > kMaxLineLength)
            throw CFileException(CFileException::Generic, path);
        searchFrom = buffer.size() - bufferPos;
        if (atEnd || !FillBuffer())
            break;
    }
    if (bufferPos == buffer.size())
        return ReadResult::End;
    line.assign(buffer, bufferPos, std::string::npos);
    bufferPos = buffer.size();
    return ReadResult::Line;
}

bool CLockedFile::Write(const std::string& text)
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    std::size_t done = 0;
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

bool CLockedFile::SyncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return false;
    const bool synced = fsync(opened) == 0;
    return close(opened) == 0 && synced;
}
