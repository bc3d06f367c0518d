#pragma once

#include "platform/LockedFile.h"

#include <list>
#include <memory>
#include <string>

// The settings file: an INI-like text in which every section is opened and closed by the same
// bracketed line. Read once from the top or written anew from the top, never edited in place;
// the new text goes to ".tmp" and replaces ".ini" only when it is complete, and an interrupted
// replacement is finished by the next Open. Section and key names are string-table ids.
// Failures raise CFileException (with its cause) or CResourceException (a name without text).
class CProfileFile
{
public:
    CProfileFile(std::string basePath, unsigned headerSectionId, bool forReading);
    ~CProfileFile();
    CProfileFile(const CProfileFile&) = delete;
    CProfileFile& operator=(const CProfileFile&) = delete;

    // Repairs an interrupted replacement, then opens ".ini" and collects the header's keys
    // (reading), or creates ".tmp" and writes the header's opening line (writing).
    void Open();

    // Reading: each collected key line can be taken once.
    std::string GetString(unsigned keyId);
    int GetInt(unsigned keyId);
    // Reads forward to the section and collects its key lines; raises EndOfFile when the file
    // ends before the section does.
    void EnterSection(unsigned sectionId);
    // As EnterSection, for a section the file may lack: false where that raises.
    bool TryEnterSection(unsigned sectionId);
    void CloseRead();

    // Writing: nothing happens without an open stream.
    void WriteString(unsigned keyId, const std::string& value);
    void WriteInt(unsigned keyId, int value);
    void BeginSection(unsigned sectionId);
    // commit: finishes the text and puts the new file in place; otherwise drops ".tmp".
    void Close(bool commit);

    // True when the file is there; false when it is not; raises for any other failure
    // (a file that another process holds open, a path through a file, a folder or FIFO there).
    static bool FileExists(const std::string& path);
    // The probe of ".old" and ".tmp", which only the program writes: anything but a regular
    // file there (a folder, a link, a FIFO, a device) is none of its files and counts as absent.
    static bool SideFileExists(const std::string& path);
    // Decimal digits only, no sign, no blanks; raises (generic) for anything else and for a
    // value above the largest 32-bit signed integer.
    static int ParseUnsigned(const std::string& text);

    // The owner-only permission of the new file: it holds the router password, only scrambled.
    static constexpr mode_t kFileMode = 0600;
    // The program writes a few hundred bytes; a larger file is damaged, and is not read through.
    static constexpr std::size_t kMaxFileSize = 1 << 20;

private:
    std::string IniPath() const { return basePath + ".ini"; }
    std::string TmpPath() const { return basePath + ".tmp"; }
    std::string OldPath() const { return basePath + ".old"; }

    // Answers whether ".ini" was there after the repair.
    bool Repair();
    void OpenForReading(bool iniSeen);
    // ".old" is gone when this returns; already gone is no failure.
    void RemoveOld();
    void PutNewFileInPlace();
    // False when the file ends first, or, collecting, when another section's line comes first.
    bool ScanSection(unsigned sectionId, bool collect);
    std::string TakeValue(const std::string& key);
    void WriteText(const std::string& text);
    bool HasOpenStream() const { return stream && stream->IsOpen(); }

    const std::string basePath;
    const unsigned headerSectionId;
    const bool forReading;
    std::unique_ptr<CLockedFile> stream;
    std::list<std::string> pendingKeys; // key "=" value, in the order read
    bool headerClosed = false;
    unsigned currentSectionId = 0;
    bool atFirstSection = true;
    bool closing = false;
};
