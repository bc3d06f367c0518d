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
    enum class EAccess
    {
        Read,   // an existing file, read from the start
        Create, // created when missing, emptied once the lock is held, written from the start
        Append, // created when missing, every write lands at the end
        // A new file that is to replace another, written from the start: a stale entry of its
        // name that no opener holds (a file, a link) is removed, then the file is created anew
        // (never through a link); always exclusive, and another writer's file is a sharing
        // violation.
        Temporary,
    };
    enum class EShare
    {
        None, // exclusive: no other locked opener at all
        Read, // others may open it for reading, nobody for writing
    };
    enum class EReadResult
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
    void Open(const std::string& path, EAccess access, EShare share, mode_t mode = 0666);
    bool IsOpen() const { return fd >= 0; }

    // Next line without its line feed (the last line may lack one). Raises CFileException
    // (generic) when reading fails or a line exceeds kMaxLineLength.
    EReadResult ReadLine(std::string& line);
    // The rest of the file; false when it holds more than `limit` bytes (`content` then has
    // what was read). Raises CFileException (generic) when reading fails.
    bool ReadRest(std::string& content, std::size_t limit);
    // Writes every byte; false (errno set) when that fails.
    bool Write(const std::string& text);
    // Flushes the file's data to the disk; false (errno set) when that fails.
    bool Sync();
    // Releases the lock and the descriptor; false (errno set) when the close reported an error.
    bool Close();

    // Raise CFileException with the operating system's cause when they fail.
    static void Rename(const std::string& from, const std::string& to);
    static void Remove(const std::string& path);

private:
    static int OpenTemporary(const std::string& path, mode_t mode);
    static void RemoveStaleEntry(const std::string& path);
    bool FillBuffer();

    int fd = -1;
    std::string path;
    std::string buffer; // read but not yet returned
    std::size_t bufferPos = 0;
    bool atEnd = false;
};
