#include "samples/SamplesLog.h"

#include "core/RouterInfo.h"
#include "platform/LockedFile.h"
#include "samples/SampleLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kPrefix = "Samples-";
constexpr std::string_view kSuffix = ".csv";
constexpr std::string_view kDateShape = "YYYY-MM-DD";
constexpr std::uint8_t kUnknownPercent = 255;
constexpr mode_t kFileMode = 0666; // as the history file: the user's umask decides

int KnownPercent(std::uint8_t percent)
{
    return percent == kUnknownPercent ? -1 : percent;
}

constexpr std::size_t kBackChunk = 4096;

// The length of the file at `path` up to and with its last line feed, 0 when it has none, or -1
// (errno set) when it cannot be read. It is read through a second descriptor of the same file
// (`written`), so the writer stays write-only.
off_t LengthOfWholeLines(const std::string& path, const struct stat& written)
{
    CLockedFile reader;
    if (!reader.TryOpen(path, CLockedFile::EAccess::ReadNoLink, CLockedFile::EShare::Read))
        return -1;
    struct stat info
    {
    };
    if (!reader.Stat(info) || info.st_dev != written.st_dev || info.st_ino != written.st_ino) {
        errno = ESTALE;
        return -1;
    }
    char chunk[kBackChunk];
    off_t end = written.st_size;
    while (end > 0) {
        const off_t start = end > static_cast<off_t>(kBackChunk) ? end - kBackChunk : 0;
        const auto length = static_cast<std::size_t>(end - start);
        if (!reader.ReadAt(start, chunk, length))
            return -1;
        for (std::size_t i = length; i > 0; --i) {
            if (chunk[i - 1] == '\n')
                return start + static_cast<off_t>(i);
        }
        end = start;
    }
    return 0;
}

} // namespace

CSamplesLog::CSamplesLog(std::string directory) : directory(std::move(directory)) {}

CSamplesLog::~CSamplesLog()
{
    Close();
}

SSample CSamplesLog::MakeSample(const CRouterInfo& info, std::time_t when)
{
    SSample sample;
    sample.time = when;
    SCivilDate::Local(when, &sample.utcOffset);
    sample.pppUp = info.connected;
    // The readings hold line rates only while the line is up.
    sample.lineUp = info.downRate >= 0 && info.upRate >= 0;
    sample.downRate = CRouterInfo::SiBitsPerSecond(info.downRate);
    sample.upRate = CRouterInfo::SiBitsPerSecond(info.upRate);
    sample.bytesReceived = info.bytesDown;
    sample.bytesSent = info.bytesUp;
    sample.downSpeed = info.curDownSpeed;
    sample.upSpeed = info.curUpSpeed;
    sample.networkLoad = KnownPercent(info.networkLoad);
    sample.processorLoad = KnownPercent(info.processorLoad);
    sample.connectionSeconds = info.connectionDuration;
    sample.uptimeSeconds = info.uptime;
    return sample;
}

std::string CSamplesLog::FileName(SCivilDate date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return std::string(kPrefix) + text + std::string(kSuffix);
}

std::optional<SCivilDate> CSamplesLog::DateOfFileName(std::string_view name)
{
    if (name.size() != kPrefix.size() + kDateShape.size() + kSuffix.size() ||
        name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix)
        return std::nullopt;
    const std::string_view text = name.substr(kPrefix.size(), kDateShape.size());
    SCivilDate date;
    int* const parts[] = {&date.year, &date.month, &date.day};
    const std::size_t starts[] = {0, 5, 8};
    const std::size_t lengths[] = {4, 2, 2};
    for (std::size_t i = 0; i < 3; ++i) {
        int value = 0;
        for (std::size_t k = starts[i]; k < starts[i] + lengths[i]; ++k) {
            if (text[k] < '0' || text[k] > '9')
                return std::nullopt;
            value = value * 10 + (text[k] - '0');
        }
        *parts[i] = value;
    }
    if (text[4] != '-' || text[7] != '-' || !date.IsValid())
        return std::nullopt;
    return date;
}

bool CSamplesLog::Fail(int error, const std::string& path) const
{
    return Fail(CLockedFile::FailureAt(error, path));
}

bool CSamplesLog::Fail(const CFileException& failure) const
{
    lastError = failure.what();
    errno = failure.Error();
    return false;
}

bool CSamplesLog::Open(SCivilDate date)
{
    Close();
    const std::string path = directory + FileName(date);
    // Never through a link, never blocked on a FIFO that someone planted under the name; the
    // graph may read it meanwhile.
    try {
        file.Open(path, CLockedFile::EAccess::Append, CLockedFile::EShare::Read, kFileMode);
    } catch (const CFileException& error) {
        return Fail(error);
    }
    openPath = path;
    openDate = date;
    if (!CutToWholeLines()) {
        const int error = errno;
        Close();
        errno = error;
        return false;
    }
    return true;
}

bool CSamplesLog::CutToWholeLines()
{
    struct stat info
    {
    };
    if (!file.Stat(info))
        return false;
    const off_t whole = LengthOfWholeLines(directory + FileName(openDate), info);
    if (whole < 0 || (whole < info.st_size && !file.Truncate(whole)))
        return false;
    needsHeader = whole == 0;
    return true;
}

void CSamplesLog::Close()
{
    // Only appended lines are lost with a failed close, and the next open cuts what is unfinished.
    (void)file.Close();
}

bool CSamplesLog::WriteOnce(const std::string& text)
{
    std::size_t written = 0;
    if (file.Write(text, written))
        return true;
    // Nothing more is written for this line (the disk is full): what went out is cut off again,
    // so that the next line starts at a line end. Should that fail, the file is opened anew for
    // the next line, which cuts it then.
    if (written > 0) {
        if (!CutToWholeLines())
            Close();
        errno = ENOSPC;
    }
    return false;
}

bool CSamplesLog::Append(const SSample& sample)
{
    const SCivilDate date = SCivilDate::AtOffset(sample.time, sample.utcOffset);
    if ((!file.IsOpen() || date != openDate) && !Open(date))
        return false;
    std::string text;
    if (needsHeader) {
        text += CSampleLine::kHeader;
        text += CSampleLine::kLineEnd;
    }
    text += CSampleLine::Format(sample);
    text += CSampleLine::kLineEnd;
    if (!WriteOnce(text))
        return Fail(errno, openPath);
    needsHeader = false;
    return true;
}

int CSamplesLog::RemoveOldFiles(int daysKept, SCivilDate today) const
{
    const std::string folder = directory.empty() ? "." : directory;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        Fail(errno, folder);
        return -1;
    }
    // Only the files this log writes: a link or a folder of that name is left alone.
    std::vector<std::pair<SCivilDate, std::string>> files;
    while (const dirent* entry = readdir(listing)) {
        const std::optional<SCivilDate> date = DateOfFileName(entry->d_name);
        struct stat info
        {
        };
        if (date && fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            files.emplace_back(*date, entry->d_name);
    }
    const int kept = daysKept < 1 ? 1 : daysKept;
    // The clock may be wrong (a start with it far ahead): the files of the last days kept that
    // exist stay whatever it says, and so does every file dated after `today`.
    std::vector<SCivilDate> dates;
    for (const auto& dated : files)
        dates.push_back(dated.first);
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    std::int64_t firstKept = today.ToDays() - (kept - 1);
    if (dates.size() >= static_cast<std::size_t>(kept))
        firstKept = std::min(firstKept, dates[dates.size() - kept].ToDays());
    else if (!dates.empty())
        firstKept = std::min(firstKept, dates.front().ToDays());
    int removed = 0;
    int failure = 0;
    for (const auto& [date, name] : files) {
        if (date.ToDays() >= firstKept)
            continue;
        if (unlinkat(dirfd(listing), name.c_str(), 0) == 0) {
            ++removed;
        } else {
            failure = errno;
            Fail(failure, directory + name);
        }
    }
    closedir(listing);
    if (failure != 0) {
        errno = failure;
        return -1;
    }
    return removed;
}
