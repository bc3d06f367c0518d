/*
 * Turns a sectioned text into key lines and back in one forward pass, and swaps a finished new
 * text into the place of the old one. Reading runs from Open through EnterSection or
 * TryEnterSection, which fill pendingKeys by way of ScanSection, to the getters, which take
 * entries out again. Since the stream is not rewound, sections have to be asked for in the order
 * of the file. Writing runs from Open through BeginSection and the Write methods to Close, and
 * Repair looks at the next Open for what a broken-off swap left behind.
 */
#include "settings/ProfileFile.h"

#include "platform/FileReplacement.h"
#include "platform/TextParsing.h"
#include "resources/StringTable.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <sys/stat.h>

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kWhiteSpace = " \t\r\n\v\f";
constexpr const char* kKeySeparator = " = ";

std::string TrimLeft(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimRight(const std::string& text)
{
    const std::size_t last = text.find_last_not_of(kWhiteSpace);
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string Trim(const std::string& text)
{
    return text_parsing::Trim(text, kWhiteSpace);
}

bool IsBracketLine(const std::string& trimmed)
{
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

std::string BracketLine(unsigned sectionId)
{
    return "[" + CStringTable::Get(sectionId) + "]";
}

[[noreturn]] void RaiseFromErrno(int error, const std::string& path)
{
    throw CFileException(CFileException::CauseFromErrno(error), path);
}

} // namespace

CProfileFile::CProfileFile(std::string basePath, unsigned headerSectionId, bool forReading)
    : basePath(std::move(basePath)), headerSectionId(headerSectionId), forReading(forReading)
{
}

CProfileFile::~CProfileFile() = default;

bool CProfileFile::FileExists(const std::string& path)
{
    // Side files are usually not there: that answer needs no exception.
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0 && errno == ENOENT)
        return false;
    CLockedFile probe;
    try {
        probe.Open(path, CLockedFile::EAccess::Read, CLockedFile::EShare::None);
    } catch (const CFileException& error) {
        if (error.GetCause() == CFileException::FileNotFound)
            return false;
        throw;
    }
    probe.Close();
    return true;
}

int CProfileFile::ParseUnsigned(const std::string& text)
{
    if (text.empty())
        throw CFileException(CFileException::Generic, text);
    std::int64_t result = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            throw CFileException(CFileException::Generic, text);
        // The sum is made in 64 bits and tested after each digit, so it cannot overflow:
        // 2147483647 passes, while 2147483648 raises at its tenth digit. Leading zeros are
        // accepted, so 007 reads as 7.
        result = result * 10 + (digit - '0');
        // A longer digit run would not fit the setting; it is as unreadable as a letter.
        if (result > INT_MAX)
            throw CFileException(CFileException::Generic, text);
    }
    return static_cast<int>(result);
}

bool CProfileFile::SideFileExists(const std::string& path)
{
    struct stat info
    {
    };
    // lstat looks at the entry itself, where the stat in FileExists would follow a link to its
    // target. When lstat fails, FileExists tells an absent file from another failure.
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return false;
    return FileExists(path);
}

bool CProfileFile::Repair()
{
    // PutNewFileInPlace renames ".ini" to ".old", then ".tmp" to ".ini", then removes ".old", so
    // the names present tell how far it came. Other combinations are left as they are: a ".tmp"
    // beside ".ini" without ".old" may be an unfinished text and must not replace the good file.
    const bool ini = FileExists(IniPath());
    const bool old = SideFileExists(OldPath());
    const bool tmp = SideFileExists(TmpPath());
    if (ini && old && !tmp) {
        // The new file was already in place: only the previous one is left over.
        RemoveOld();
    } else if (!ini && old && tmp) {
        // Interrupted between the two renames: the new file is complete, finish the work.
        CFileReplacement::MoveInPlace(TmpPath(), IniPath());
        RemoveOld();
        return true;
    }
    return ini;
}

void CProfileFile::RemoveOld()
{
    try {
        CLockedFile::Remove(OldPath());
    } catch (const CFileException& error) {
        // Another monitor in the folder has just finished the same repair.
        if (error.GetCause() != CFileException::FileNotFound)
            throw;
    }
}

void CProfileFile::Open()
{
    const bool iniSeen = Repair();
    try {
        stream = std::make_unique<CLockedFile>();
    } catch (const std::bad_alloc&) {
        throw CFileException(CFileException::Generic, IniPath());
    }
    try {
        if (forReading) {
            OpenForReading(iniSeen);
        } else {
            stream->Open(TmpPath(), CLockedFile::EAccess::Temporary, CLockedFile::EShare::None,
                         kFileMode);
        }
    } catch (const CFileException&) {
        stream.reset();
        throw;
    }
    if (forReading) {
        // A file that lacks a complete header raises EndOfFile here, which CSettings::LoadOnce
        // treats like a file that is not there yet.
        EnterSection(headerSectionId);
    } else {
        WriteText(BracketLine(headerSectionId) + kLineEnd);
    }
}

void CProfileFile::OpenForReading(bool iniSeen)
{
    try {
        stream->Open(IniPath(), CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
    } catch (const CFileException& error) {
        // Gone since the probe saw it: another program's save is replacing it right now.
        if (iniSeen && error.GetCause() == CFileException::FileNotFound)
            throw CFileException(CFileException::SharingViolation, IniPath());
        throw;
    }
    stream->LimitSize(kMaxFileSize);
}

bool CProfileFile::ScanSection(unsigned sectionId, bool collect)
{
    // One routine serves both halves of entering a section. With `collect` false it skips to the
    // opening line; with `collect` true it gathers key lines until the same bracket line comes
    // again. A call goes on where the last one stopped.
    const std::string name = CStringTable::Get(sectionId);
    if (!stream)
        throw CFileException(CFileException::Generic, IniPath());
    std::string line;
    for (;;) {
        if (stream->ReadLine(line) == CLockedFile::EReadResult::End)
            return false;
        const std::string trimmed = Trim(line);
        if (trimmed.empty())
            continue;
        if (IsBracketLine(trimmed)) {
            if (Trim(trimmed.substr(1, trimmed.size() - 2)) == name)
                return true;
            // A section ends only at its own bracket line, never at another one.
            if (collect)
                return false;
            continue;
        }
        if (!collect)
            continue;
        // The first '=' splits the line, so a value may hold more of them: "Key = a=b" is kept as
        // "Key=a=b". Blanks around the key and at both ends of the value are lost.
        const std::size_t equals = trimmed.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        const std::string key = TrimRight(trimmed.substr(0, equals));
        if (key.empty())
            continue;
        pendingKeys.push_back(key + "=" + TrimLeft(trimmed.substr(equals + 1)));
    }
}

void CProfileFile::EnterSection(unsigned sectionId)
{
    if (!TryEnterSection(sectionId))
        throw CFileException(CFileException::EndOfFile, IniPath());
}

bool CProfileFile::TryEnterSection(unsigned sectionId)
{
    return ScanSection(sectionId, false) && ScanSection(sectionId, true);
}

std::string CProfileFile::TakeValue(const std::string& key)
{
    // With the '=' in the prefix, a key does not match a longer one that begins with it. Of two
    // lines with the same key the earlier is taken first. Entries that were not taken stay in the
    // list when the next section is entered.
    const std::string prefix = key + "=";
    for (auto entry = pendingKeys.begin(); entry != pendingKeys.end(); ++entry) {
        if (entry->compare(0, prefix.size(), prefix) == 0) {
            std::string value = entry->substr(prefix.size());
            pendingKeys.erase(entry);
            return value;
        }
    }
    throw CFileException(CFileException::Generic, IniPath());
}

std::string CProfileFile::GetString(unsigned keyId)
{
    return TakeValue(CStringTable::Get(keyId));
}

int CProfileFile::GetInt(unsigned keyId)
{
    return ParseUnsigned(GetString(keyId));
}

void CProfileFile::CloseRead()
{
    if (stream)
        stream->Close();
}

void CProfileFile::WriteText(const std::string& text)
{
    if (!stream->Write(text))
        throw CFileException(CFileException::DiskFull, TmpPath());
}

void CProfileFile::WriteString(unsigned keyId, const std::string& value)
{
    if (!HasOpenStream())
        return;
    WriteText(CStringTable::Get(keyId) + kKeySeparator + value + kLineEnd);
}

void CProfileFile::WriteInt(unsigned keyId, int value)
{
    WriteString(keyId, std::to_string(value));
}

// Closes what is open before it opens the next section. With header H and sections A and B the
// bracket lines come out as [H] [H] [A] [A] [B] [B], with a blank line before the first [A] and
// the first [B]. The header needs its own flag because Open has already written its opening line.
void CProfileFile::BeginSection(unsigned sectionId)
{
    if (!HasOpenStream())
        return;
    if (!headerClosed) {
        headerClosed = true;
        WriteText(BracketLine(headerSectionId) + kLineEnd);
    }
    if (!atFirstSection) {
        // The last closing line is the last text of the file, with no line end after it.
        WriteText(BracketLine(currentSectionId) + (closing ? "" : kLineEnd));
    }
    if (!closing)
        WriteText(std::string(kLineEnd) + BracketLine(sectionId) + kLineEnd);
    currentSectionId = sectionId;
    atFirstSection = false;
}

void CProfileFile::Close(bool commit)
{
    if (!HasOpenStream())
        return;
    if (!commit) {
        stream->Close();
        CLockedFile::Remove(TmpPath());
        return;
    }
    // With `closing` set, BeginSection writes the last closing line and opens nothing, so the 0 is
    // not looked up as a name.
    closing = true;
    BeginSection(0);
    // On the disk before it takes the old file's place, or a power loss could leave an empty one.
    if (!stream->Sync())
        RaiseFromErrno(errno, TmpPath());
    // The lock is held through the renames, so another writer cannot empty ".tmp" meanwhile.
    PutNewFileInPlace();
    if (!stream->Close())
        RaiseFromErrno(errno, IniPath());
}

void CProfileFile::PutNewFileInPlace()
{
    // An ".ini" that another process holds open makes FileExists raise here, before a rename has
    // changed anything.
    if (FileExists(IniPath())) {
        // A stray entry of the old file's name would stop the rename, or be replaced unseen.
        CLockedFile::RemoveStale(OldPath());
        // The old file is moved aside rather than removed, so a complete text stays on the disk
        // under one of the names at each step.
        CLockedFile::Rename(IniPath(), OldPath());
        CFileReplacement::MoveInPlace(TmpPath(), IniPath());
        RemoveOld();
    } else {
        CFileReplacement::MoveInPlace(TmpPath(), IniPath());
    }
}
