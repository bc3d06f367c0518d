#pragma once

#include <string>
#include <sys/types.h>

// Puts a new file in the place of another in one step: the new text goes to a temporary file in
// the same folder, reaches the disk, and is renamed over the old one; then the folder is flushed,
// so that a reader sees the old file or the new one, never a part, even after a power loss.
// Every failure raises CFileException with its cause and the path concerned.
class CFileReplacement
{
public:
    // Makes `text` the whole content of `path`, with permission `mode` whatever the umask,
    // through TemporaryPathFor(path) (created as CLockedFile::EAccess::Temporary says). After a
    // failure `path` is as it was and the temporary file is gone.
    static void Replace(const std::string& path, const std::string& text, mode_t mode);
    // The temporary file beside `path`: "dir/name" gives "dir/.name.tmp", hidden and with an
    // extension of its own, so that nothing that reads the folder takes it for the real file.
    static std::string TemporaryPathFor(const std::string& path);
    // Renames `from` over `to` and flushes their folder.
    static void MoveInPlace(const std::string& from, const std::string& to);
    // Flushes the folder that holds `path`, so that renames in it survive a power loss. A file
    // system that cannot flush a folder at all (EINVAL) makes the renames as safe as they get.
    static void SyncFolderOf(const std::string& path);
};
