#pragma once

#include "platform/FileException.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

// A file opened with a sharing mode, held by an advisory lock (flock) for as long as it is open:
// exclusive for no sharing, shared for "others may read but not write". A lock that another
// opener holds is refused at once with a sharing violation; every failure carries its cause.
class CLockedFile
{
public:
    enum class Access
    {
        Read,   // an existing file, read from the start
        Create, // created when missing, emptied once the lock is held, written from the start
        Append, // created when missing, every write lands at the end
    };
    enum class Share
    {
        None, // exclusive: no other locked opener at all
        Read, // others may open it for reading, nobody for writing
    };
    enum class ReadResult
    {
        Line,
        End,
    };

    // The longest line ReadLine accepts; the files read this way are small text files.
    static constexpr std::size_t kMaxLineLength = 1 << 20;

    CLockedFile() = default;
    ~CLockedFile();
    CLockedFile(const CLockedFile&) = delete;
    CLockedFile& operator=(const CLockedFile&) = delete;

    // Raises CFileException with the cause; a folder is refused as access denied. `mode` is the
    // permission of a created file, and is also given to an existing file that Create empties.
    void Open(const std::string& path, Access access, Share share, mode_t mode = 0666);
    bool IsOpen() const { return fd >= 0; }

    // Next line without its line feed (the last line may lack one). Raises CFileException
    // (generic) when reading fails or a line exceeds kMaxLineLength.
    ReadResult ReadLine(std::string& line);
    // Writes every byte; false (errno set) when that fails.
    bool Write(const std::string& text);
    // Flushes the file's data to the disk; false (errno set) when that fails.
    bool Sync();
    // Releases the lock and the descriptor; false (errno set) when the close reported an error.
    bool Close();

    // Raise CFileException with the operating system's cause when they fail.
    static void Rename(const std::string& from, const std::string& to);
    static void Remove(const std::string& path);
    // Flushes the folder that holds `path`, so that renames in it survive a power loss.
    static bool SyncFolderOf(const std::string& path);

private:
    bool FillBuffer();

    int fd = -1;
    std::string path;
    std::string buffer; // read but not yet returned
    std::size_t bufferPos = 0;
    bool atEnd = false;
};
