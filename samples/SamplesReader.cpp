#include "samples/SamplesReader.h"

#include "platform/LockedFile.h"
#include "samples/CivilDate.h"
#include "samples/SampleLine.h"
#include "samples/SamplesLog.h"

#include <cerrno>
#include <string_view>

namespace {

constexpr std::size_t kChunk = 1 << 16;
// Longer than any sample line can be: such a line is damage, skipped up to its line feed.
constexpr std::size_t kMaxLine = 4096;

// Feeds the complete lines of `text` to the visitor; returns where the unfinished rest starts.
std::size_t VisitLines(std::string_view text, const CSamplesReader::Visitor& visit)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos)
            return start;
        std::string_view line = text.substr(start, feed - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        SSample sample;
        if (line.size() <= kMaxLine && CSampleLine::Parse(line, sample))
            visit(sample);
        start = feed + 1;
    }
}

} // namespace

CSamplesReader::CSamplesReader(std::string directory) : directory(std::move(directory)) {}

bool CSamplesReader::ReadFile(const std::string& path, const Visitor& visit)
{
    // Closed however the read ends, a visitor that throws to stop it included; a failure's cause
    // outlives the close.
    CLockedFile file;
    // Never through a link, never blocked on a FIFO; the log may append to it meanwhile.
    if (!file.TryOpen(path, CLockedFile::EAccess::ReadNoLink, CLockedFile::EShare::Read))
        return errno == ENOENT;
    std::string pending;
    bool skipping = false; // inside an overlong line
    char chunk[kChunk];
    for (;;) {
        std::size_t got = 0;
        try {
            got = file.Read(chunk, sizeof chunk);
        } catch (const CFileException& error) {
            errno = error.Error();
            return false;
        }
        if (got == 0)
            break; // what is left in `pending` is a line that was never finished
        std::string_view piece(chunk, got);
        if (skipping) {
            const std::size_t feed = piece.find('\n');
            if (feed == std::string_view::npos)
                continue;
            piece.remove_prefix(feed + 1);
            skipping = false;
        }
        std::size_t rest = 0;
        if (pending.empty()) {
            rest = VisitLines(piece, visit);
            pending.assign(piece.substr(rest));
        } else {
            pending.append(piece);
            rest = VisitLines(pending, visit);
            pending.erase(0, rest);
        }
        if (pending.size() > kMaxLine) {
            pending.clear();
            skipping = true;
        }
    }
    return true;
}

bool CSamplesReader::ForEach(std::int64_t from, std::int64_t to, const Visitor& visit) const
{
    if (to < from)
        return true;
    const auto inSpan = [&](const SSample& sample) {
        if (sample.time >= from && sample.time <= to)
            visit(sample);
    };
    const std::int64_t first = SCivilDate::Local(static_cast<std::time_t>(from)).ToDays();
    const std::int64_t last = SCivilDate::Local(static_cast<std::time_t>(to)).ToDays();
    bool complete = true;
    int failure = 0;
    for (std::int64_t day = first; day <= last; ++day) {
        const std::string path = directory + CSamplesLog::FileName(SCivilDate::FromDays(day));
        if (!ReadFile(path, inSpan)) {
            complete = false;
            failure = errno;
        }
    }
    if (!complete)
        errno = failure;
    return complete;
}

bool CSamplesReader::Load(std::int64_t from, std::int64_t to, std::vector<SSample>& samples) const
{
    return ForEach(from, to, [&samples](const SSample& sample) { samples.push_back(sample); });
}
