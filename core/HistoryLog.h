#pragma once

#include "platform/Clock.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CLockedFile;
class CRouterInfo;

// Appends one entry to "History.log" for each PPP connection that ended. The file is held open,
// exclusively, only for the time of one entry: OpenLog, WriteEntry, CloseLog.
class CHistoryLog
{
public:
    using Clock = CClock;

    // The file lives beside the program.
    CHistoryLog();
    // The file lives in `directory` (ending with '/', or empty for the current folder).
    explicit CHistoryLog(std::string directory);
    // Releases a file that was left open; nothing is written.
    ~CHistoryLog();
    CHistoryLog(const CHistoryLog&) = delete;
    CHistoryLog& operator=(const CHistoryLog&) = delete;

    // Opens (creating when missing) for appending, refused while another writer holds it.
    bool OpenLog();
    // Appends the entry for the readings copy; speedUnit as for the speed texts.
    bool WriteEntry(const CRouterInfo& info, int speedUnit);
    bool CloseLog();

    // The entry of an ended connection in one go: open, write, close. A connection that never
    // produced averages leaves no entry, which is no failure.
    bool AppendEntry(const CRouterInfo& info, int speedUnit);

    // What the last failed operation ran into, with the path: a file that another program
    // holds, a link or a FIFO in the file's place. Empty when none failed.
    const std::string& LastError() const { return lastError; }

    // Test seam: the current time used for the entry's end (the start follows from it).
    void SetClock(Clock newClock) { clock = std::move(newClock); }

private:
    // The entry text, with CR LF line ends; raises on a text that cannot be loaded.
    std::string BuildEntry(const CRouterInfo& info, int speedUnit) const;
    void GetTimes(const CRouterInfo& info, std::time_t& start, std::time_t& end) const;
    // Keeps the first failure of the entry: the later ones follow from it.
    void Fail(const std::string& text);
    void FailWithErrno(int error);

    const std::string directory;
    std::unique_ptr<CLockedFile> file; // the open history file; none when closed
    std::optional<Clock> clock;        // none: the record's own times
    std::string path;
    std::string lastError;
};
