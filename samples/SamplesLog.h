#pragma once

#include "platform/LockedFile.h"
#include "samples/CivilDate.h"
#include "samples/Sample.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

class CRouterInfo;

// Appends one line per poll to the samples file of the day, "Samples-YYYY-MM-DD.csv" (local
// date) in the given folder. Each line goes out with one write on a file opened for appending
// without following links (shared with readers), so a crash loses at most the line being written:
// a line left unfinished is cut off when the file is opened again.
class CSamplesLog
{
public:
    // `directory` ends with '/', or is empty for the current folder.
    explicit CSamplesLog(std::string directory);
    ~CSamplesLog();
    CSamplesLog(const CSamplesLog&) = delete;
    CSamplesLog& operator=(const CSamplesLog&) = delete;

    // The sample that a reading gives at `when`, with the local clock's offset at that moment.
    static SSample MakeSample(const CRouterInfo& info, std::time_t when);

    // Appends the sample to the file of its local date, opening that file when the day changed.
    // False (errno set) when the file cannot be opened, is not a plain file, or the write fails.
    bool Append(const SSample& sample);
    void Close();

    // Removes the samples files dated before the last `daysKept` days up to `today`, but never
    // the files of the last `daysKept` dates that have one, nor a file dated after `today`: a
    // clock set far ahead removes nothing that is still wanted. The number removed, or -1
    // (errno set) when the folder cannot be read or a file cannot be removed.
    int RemoveOldFiles(int daysKept, SCivilDate today) const;

    // What the last failure was: its cause and the path it happened at, as a message names them.
    const std::string& LastError() const { return lastError; }

    static std::string FileName(SCivilDate date);
    // The date in a samples file's name; nothing for any other name.
    static std::optional<SCivilDate> DateOfFileName(std::string_view name);

    const std::string& Directory() const { return directory; }

private:
    // Keeps `error` (an errno value) at `path` as the last failure; false, errno kept.
    bool Fail(int error, const std::string& path) const;
    bool Fail(const CFileException& failure) const;
    bool Open(SCivilDate date);
    // Cuts a line that a crash or a full disk left unfinished at the end of the open file, so
    // that its fragment can never read as a sample; false (errno set) when that fails.
    bool CutToWholeLines();
    bool WriteOnce(const std::string& text);

    const std::string directory;
    mutable std::string lastError;
    std::string openPath;
    CLockedFile file;
    SCivilDate openDate;
    bool needsHeader = false;
};
