#pragma once

#include "platform/FileException.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

// A file opened with a sharing mode, held by an advisory lock (flock) for as long as it is open:
// exclusive for no sharing, shared for "others may read but not write". A lock that another
// opener holds is refused at once with a sharing violation; every failure carries its cause.
// Only a regular file is ever opened (anything else is refused as NotRegularFile, saying what
// it is, with ELOOP for a link, EISDIR for a folder and EINVAL for the rest as its error number);
// no open blocks, and a file that is written is never reached through a link.
class CLockedFile
{
public:
    enum class EAccess
    {
        Read,       // an existing file, read from the start
        ReadNoLink, // the same, named by its own name: a link is refused, never followed
        Create,     // created when missing, emptied once the lock is held, written from the start
        Append,     // created when missing, every write lands at the end
        // A new file that is to replace another, written from the start: a stale entry of its
        // name is cleared as RemoveStale says, then the file is created anew (never through a
        // link); always exclusive, and another writer's file is a sharing violation.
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

    // Raises CFileException with the cause. Read follows a link to a regular file; the other
    // accesses refuse a link. `mode` is the permission of a created file, and is also given to
    // an existing file that Create empties.
    void Open(const std::string& path, EAccess access, EShare share, mode_t mode = 0666);
    // As Open, for callers that report errno: false with errno the failure's Error(). The
    // destructor leaves errno as it was.
    bool TryOpen(const std::string& path, EAccess access, EShare share, mode_t mode = 0666);
    bool IsOpen() const { return fd >= 0; }
    // The open file's status as it is now; false (errno set) when that fails.
    bool Stat(struct stat& status) const;

    // Refuses (TooLarge) an open file of more than `limit` bytes at once, and raises the same
    // when reading goes past it, for a file that grows or has no true size.
    void LimitSize(std::size_t limit);
    // Next line without its line feed (the last line may lack one). Raises CFileException
    // (generic) when reading fails or a line exceeds kMaxLineLength.
    EReadResult ReadLine(std::string& line);
    // The rest of the file; false when it holds more than `limit` bytes (`content` then has
    // what was read). Raises CFileException (generic) when reading fails.
    bool ReadRest(std::string& content, std::size_t limit);
    // The next bytes, at most `size` of them; 0 at the end. Raises CFileException (generic, with
    // the error number) when reading fails.
    std::size_t Read(char* data, std::size_t size);
    // Exactly `size` bytes from `offset`, without moving where the reads above go on; false
    // (errno set, EIO when the file ends before them) when that fails.
    bool ReadAt(off_t offset, char* data, std::size_t size);
    // Writes every byte; false (errno set) when that fails.
    bool Write(const std::string& text);
    // The same, with how many bytes went out before a failure.
    bool Write(const std::string& text, std::size_t& written);
    // Cuts the file to `length` bytes; false (errno set) when that fails.
    bool Truncate(off_t length);
    // Flushes the file's data to the disk; false (errno set) when that fails.
    bool Sync();
    // Releases the lock and the descriptor; false (errno set) when the close reported an error.
    bool Close();

    // The failure `error` (an errno value) at `path`, naming what stands there when it is not a
    // regular file (a link, a folder, a FIFO), for a file written by other means than this.
    static CFileException FailureAt(int error, const std::string& path);
    // Raise CFileException with the operating system's cause when they fail.
    static void Rename(const std::string& from, const std::string& to);
    static void Remove(const std::string& path);
    // Clears the name for a new file: a regular file that no opener holds, a link, a FIFO or a
    // device of that name is removed (never opened through); a folder is refused as
    // NotRegularFile and a held file as a sharing violation. Nothing there is no failure.
    static void RemoveStale(const std::string& path);

private:
    static int OpenTemporary(const std::string& path, mode_t mode);
    bool FillBuffer();
    std::size_t ReadFromFile(char* data, std::size_t size);

    int fd = -1;
    std::string path;
    std::string buffer; // read but not yet returned
    std::size_t bufferPos = 0;
    bool atEnd = false;
    std::size_t sizeLimit = 0; // none
    std::size_t readSoFar = 0;
};
