#include "platform/FileReplacement.h"

#include "platform/FileException.h"
#include "platform/LockedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kTemporaryExtension = ".tmp";

[[noreturn]] void RaiseErrno(int error, const std::string& path)
{
    throw CFileException(CFileException::CauseFromErrno(error), path);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

void CFileReplacement::Replace(const std::string& path, const std::string& text, mode_t mode)
{
    const std::string temporary = TemporaryPathFor(path);
    CLockedFile file;
    // A failure here leaves the name as it was: it may be another writer's file.
    file.Open(temporary, CLockedFile::EAccess::Temporary, CLockedFile::EShare::None, mode);
    try {
        // On the disk before it takes the old file's place, or a power loss could leave an
        // empty one.
        if (!file.Write(text) || !file.Sync() || !file.Close())
            RaiseErrno(errno, temporary);
        MoveInPlace(temporary, path);
    } catch (const CFileException&) {
        // The failure that counts is the one raised; a temporary file that cannot be removed
        // either is removed as a stale entry by the next replacement.
        file.Close();
        unlink(temporary.c_str());
        throw;
    }
}

std::string CFileReplacement::TemporaryPathFor(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + kTemporaryExtension;
}

void CFileReplacement::MoveInPlace(const std::string& from, const std::string& to)
{
    CLockedFile::Rename(from, to);
    SyncFolderOf(to);
}

void CFileReplacement::SyncFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        RaiseErrno(errno, folder);
    const bool synced = fsync(opened) == 0 || errno == EINVAL;
    const int error = errno;
    if (close(opened) != 0)
        RaiseErrno(errno, folder);
    if (!synced)
        RaiseErrno(error, folder);
}
