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

    CFileException(Cause cause, const std::string& path)
        : CFileException(cause, path, CauseText(cause))
    {
    }
    // With a text of its own for the cause, e.g. what kind of entry stands at `path`.
    CFileException(Cause cause, const std::string& path, const std::string& causeText)
        : std::runtime_error(causeText + (path.empty() ? "" : ": " + path)), cause(cause)
    {
    }

    Cause GetCause() const { return cause; }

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
};
