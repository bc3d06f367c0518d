#include "core/HistoryLog.h"

#include "core/ReadingFormat.h"
#include "core/RouterInfo.h"
#include "platform/FileException.h"
#include "platform/LockedFile.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <stdexcept>

namespace {

// Every line of the file ends the way the history has always been written.
constexpr const char* kLineEnd = "\r\n";

// The locale's date and time, as the user reads it everywhere else.
std::string FormatLocalTime(std::time_t when)
{
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr)
        throw std::runtime_error("time out of range");
    char text[256];
    const std::size_t length = std::strftime(text, sizeof text, "%c", &local);
    if (length == 0)
        throw std::runtime_error("time cannot be formatted");
    return std::string(text, length);
}

} // namespace

CHistoryLog::CHistoryLog() : CHistoryLog(CSettings::ExeDirectory()) {}

CHistoryLog::CHistoryLog(std::string directory) : directory(std::move(directory)) {}

// A file left open is released by the locked file's own destructor: it must not stay busy.
CHistoryLog::~CHistoryLog() = default;

void CHistoryLog::Fail(const std::string& text)
{
    if (lastError.empty())
        lastError = text;
}

void CHistoryLog::FailWithErrno(int error)
{
    Fail(CFileException(CFileException::CauseFromErrno(error), path).what());
}

bool CHistoryLog::OpenLog()
{
    if (file)
        return false;
    lastError.clear();
    std::string name;
    if (!CStringTable::Load(strings::IDS_HISTORY_FILE, name)) {
        Fail("the history file's name has no text");
        return false;
    }
    path = directory + name;
    try {
        file = std::make_unique<CLockedFile>();
        // Created when missing, every write at the end, exclusive: a second writer finds it busy.
        // A link or a FIFO there is refused: the history is never written through one.
        file->Open(path, CLockedFile::EAccess::Append, CLockedFile::EShare::None);
    } catch (const std::exception& error) {
        Fail(error.what());
        file.reset();
        return false;
    }
    return true;
}

bool CHistoryLog::WriteEntry(const CRouterInfo& info, int speedUnit)
{
    if (!file) {
        Fail("the history file is not open");
        return false;
    }
    std::string entry;
    try {
        entry = BuildEntry(info, speedUnit);
    } catch (const std::exception& error) {
        Fail(std::string("the entry cannot be made: ") + error.what());
        return false;
    }
    if (file->Write(entry))
        return true;
    FailWithErrno(errno);
    return false;
}

bool CHistoryLog::CloseLog()
{
    if (!file)
        return true;
    const bool closed = file->Close();
    if (!closed)
        FailWithErrno(errno);
    file.reset();
    return closed;
}

bool CHistoryLog::AppendEntry(const CRouterInfo& info, int speedUnit)
{
    if (!info.IsStatsValid())
        return true;
    if (!OpenLog())
        return false;
    // The file is closed even after a failed write, so that it does not stay busy.
    const bool entry = WriteEntry(info, speedUnit);
    const bool closed = CloseLog();
    return entry && closed;
}

void CHistoryLog::GetTimes(const CRouterInfo& info, std::time_t& start, std::time_t& end) const
{
    info.GetStartTime(start, end);
    if (clock) {
        const std::time_t shift = clock->Wall() - end;
        start += shift;
        end += shift;
    }
}

std::string CHistoryLog::BuildEntry(const CRouterInfo& info, int speedUnit) const
{
    std::time_t start = 0;
    std::time_t end = 0;
    GetTimes(info, start, end);
    const std::string down = " " + CStringTable::Get(strings::IDS_HISTORY_DOWNSTREAM);
    const std::string up = " " + CStringTable::Get(strings::IDS_HISTORY_UPSTREAM);
    const std::string blankLine = kLineEnd;

    std::string entry;
    // Without a known duration the start cannot be told (it would come out after the end).
    const std::string startText = info.connectionDuration < 0
                                      ? std::string(reading_format::kPlaceholder)
                                      : FormatLocalTime(start);
    entry += CStringTable::Get(strings::IDS_HISTORY_ESTABLISHED) + " (" + info.FormatDownRate() +
             down + ", " + info.FormatUpRate() + up + "): " + startText + kLineEnd;
    entry += blankLine;
    entry += CStringTable::Get(strings::IDS_HISTORY_SESSION_DURATION) +
             info.FormatConnectionDuration(true) + kLineEnd;
    entry += CStringTable::Get(strings::IDS_HISTORY_DATA_TRANSFERRED) + info.FormatBytesDown() +
             down + ", " + info.FormatBytesUp() + up + kLineEnd;
    entry += CStringTable::Get(strings::IDS_HISTORY_AVERAGE_SPEED) +
             info.FormatAvgDownSpeed(speedUnit) + down + ", " + info.FormatAvgUpSpeed(speedUnit) +
             up + kLineEnd;
    entry += CStringTable::Get(strings::IDS_HISTORY_STATS_DURATION) +
             info.FormatStatsDuration(true) + kLineEnd;
    entry += blankLine;
    entry += CStringTable::Get(static_cast<unsigned>(info.statusMessage)) + " (" +
             info.FormatAddress() + "): " + FormatLocalTime(end) + kLineEnd;
    entry += blankLine;
    entry += blankLine;
    return entry;
}
