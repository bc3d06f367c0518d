#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

// A failed file operation with its cause. Callers act on the cause (a missing file is not the
// same failure as a file that another process holds).
class CFileException : public std::runtime_error
{
public:
    enum Cause
    {
        Generic,
        FileNotFound,
        EndOfFile,
        AccessDenied,
        SharingViolation,
        BadPath,
        DiskFull,
        NotRegularFile, // a folder, link, FIFO, device or socket where a file should be
        TooLarge,       // more than the file of its kind can hold
    };

    // `error` is the system's error number behind the failure, 0 when there is none.
    CFileException(Cause cause, const std::string& path, int error = 0)
        : CFileException(cause, path, CauseText(cause), error)
    {
    }
    // With a text of its own for the cause, e.g. what kind of entry stands at `path`.
    CFileException(Cause cause, const std::string& path, const std::string& causeText,
                   int error = 0)
        : std::runtime_error(causeText + (path.empty() ? "" : ": " + path)), cause(cause),
          error(error)
    {
    }

    Cause GetCause() const { return cause; }
    // The system's error number for callers that report errno: the one behind the failure, EIO
    // when it has none.
    int Error() const { return error != 0 ? error : EIO; }

    // The cause for an errno value of a failed open, read, write, rename or remove.
    static Cause CauseFromErrno(int error)
    {
        switch (error) {
        case ENOENT:
            return FileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return AccessDenied;
        case EWOULDBLOCK: // a lock that another process holds
            return SharingViolation;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return BadPath;
        case ENOSPC:
        case EDQUOT:
            return DiskFull;
        default:
            return Generic;
        }
    }

    static std::string CauseText(Cause cause)
    {
        switch (cause) {
        case FileNotFound:
            return "file not found";
        case EndOfFile:
            return "end of file";
        case AccessDenied:
            return "access denied";
        case SharingViolation:
            return "sharing violation";
        case BadPath:
            return "bad path";
        case DiskFull:
            return "disk full";
        case NotRegularFile:
            return "not a regular file";
        case TooLarge:
            return "too large";
        case Generic:
            break;
        }
        return "file error";
    }

private:
    Cause cause;
    int error;
};
