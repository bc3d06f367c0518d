#include "core/HistoryLog.h"

#include "core/RouterInfo.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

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

bool WriteAll(int file, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(file, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

CHistoryLog::CHistoryLog() : CHistoryLog(CSettings::ExeDirectory()) {}

CHistoryLog::CHistoryLog(std::string directory) : directory(std::move(directory)) {}

CHistoryLog::~CHistoryLog()
{
    // A caller that forgot CloseLog must not keep the file locked for the rest of the run.
    if (file >= 0)
        close(file);
}

bool CHistoryLog::OpenLog()
{
    if (file >= 0)
        return false;
    std::string name;
    if (!CStringTable::Load(strings::IDS_HISTORY_FILE, name))
        return false;
    const std::string path = directory + name;
    // Append only: every write lands at the end, nothing is ever truncated.
    const int opened = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (opened < 0)
        return false;
    // Exclusive for the time of one entry: a second writer finds it busy.
    if (flock(opened, LOCK_EX | LOCK_NB) != 0 || lseek(opened, 0, SEEK_END) < 0) {
        close(opened);
        return false;
    }
    file = opened;
    return true;
}

bool CHistoryLog::WriteEntry(const CRouterInfo& info, int speedUnit)
{
    if (file < 0)
        return false;
    try {
        return WriteAll(file, BuildEntry(info, speedUnit));
    } catch (const std::exception&) {
        return false;
    }
}

bool CHistoryLog::CloseLog()
{
    if (file < 0)
        return true;
    const bool closed = close(file) == 0;
    file = -1;
    return closed;
}

void CHistoryLog::GetTimes(const CRouterInfo& info, std::time_t& start, std::time_t& end) const
{
    info.GetStartTime(start, end);
    if (clock) {
        const std::time_t shift = clock() - end;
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
    entry += CStringTable::Get(strings::IDS_HISTORY_ESTABLISHED) + " (" + info.FormatDownRate() +
             down + ", " + info.FormatUpRate() + up + "): " + FormatLocalTime(start) + kLineEnd;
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
