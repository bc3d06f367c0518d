#pragma once

#include "tests/support/TempDir.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

// What a hostile folder puts where the program expects a file of its own.
enum class EHostile
{
    Folder,       // a folder that holds a file
    Fifo,         // would block an open for good
    LinkToFile,   // a link to somebody's file
    LinkToDevice, // a link to /dev/zero, endless when read
};

struct SHostileKind
{
    EHostile kind;
    const char* name;
    const char* seenAs;     // the cause text when the entry itself is looked at
    const char* followedAs; // the cause text when a link is followed (nullptr: a regular file)
};

inline constexpr SHostileKind kHostileKinds[] = {
    {EHostile::Folder, "folder", "a folder", "a folder"},
    {EHostile::Fifo, "FIFO", "a FIFO", "a FIFO"},
    {EHostile::LinkToFile, "link to a file", "a symbolic link", nullptr},
    {EHostile::LinkToDevice, "link to a device", "a symbolic link", "a device"},
};

// Plants the entry at `path`; what it leads to lives beside it ("<path>.victim").
class CHostileEntry
{
public:
    static constexpr const char* kVictimText = "somebody else's text\n";

    CHostileEntry(EHostile kind, std::string path) : kind(kind), path(std::move(path))
    {
        switch (kind) {
        case EHostile::Folder:
            mkdir(this->path.c_str(), 0700);
            CTempDir::WriteFile(Victim(), kVictimText);
            break;
        case EHostile::Fifo:
            mkfifo(this->path.c_str(), 0600);
            break;
        case EHostile::LinkToFile:
            CTempDir::WriteFile(Victim(), kVictimText);
            chmod(Victim().c_str(), 0644);
            symlink(Victim().c_str(), this->path.c_str());
            break;
        case EHostile::LinkToDevice:
            symlink("/dev/zero", this->path.c_str());
            break;
        }
    }

    // The file the entry leads to, if any.
    std::string Victim() const
    {
        return kind == EHostile::Folder ? path + "/inside" : path + ".victim";
    }

    // Whether the entry is still there as planted.
    bool StillThere() const
    {
        struct stat info
        {
        };
        if (lstat(path.c_str(), &info) != 0)
            return false;
        switch (kind) {
        case EHostile::Folder:
            return S_ISDIR(info.st_mode);
        case EHostile::Fifo:
            return S_ISFIFO(info.st_mode);
        case EHostile::LinkToFile:
        case EHostile::LinkToDevice:
            return S_ISLNK(info.st_mode);
        }
        return false;
    }

    // Whether what the entry leads to has kept its content and permissions.
    bool VictimUntouched() const
    {
        if (kind == EHostile::Fifo)
            return true;
        if (kind == EHostile::LinkToDevice) {
            struct stat info
            {
            };
            return stat("/dev/zero", &info) == 0 && S_ISCHR(info.st_mode);
        }
        struct stat info
        {
        };
        const bool mode = kind == EHostile::Folder ||
                          (stat(Victim().c_str(), &info) == 0 && (info.st_mode & 0777) == 0644);
        return mode && CTempDir::ReadFile(Victim()) == kVictimText;
    }

private:
    EHostile kind;
    std::string path;
};
