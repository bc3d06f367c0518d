#include "ui/graph/SamplesLoader.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {

// How often, in samples, a read looks whether it should stop: often enough to stop within
// milliseconds, rarely enough to cost nothing.
constexpr unsigned kStopCheckEvery = 4096;

// The first moment of the local day after the one `time` is on.
std::int64_t NextLocalMidnight(std::int64_t time)
{
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    ++local.tm_mday;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    return std::max<std::int64_t>(static_cast<std::int64_t>(mktime(&local)), time + 1);
}

} // namespace

CSamplesLoader::CSamplesLoader(std::string folder, QObject* parent)
    : QObject(parent), reader(std::move(folder)), worker([this] { Run(); })
{
}

CSamplesLoader::~CSamplesLoader()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

void CSamplesLoader::SetFileHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> guard(lock);
    fileHook = std::move(hook);
}

void CSamplesLoader::LoadSpan(const SSpanRequest& request)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        nextSpan = request;
        newerSpan = true;
    }
    wake.notify_all();
}

void CSamplesLoader::LoadUsage(const SUsageRequest& request)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        nextUsage = request;
        ++usageReads;
    }
    wake.notify_all();
}

void CSamplesLoader::Run()
{
    for (;;) {
        std::optional<SSpanRequest> span;
        std::optional<SUsageRequest> usage;
        {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [this] { return stopping || nextSpan || nextUsage; });
            if (stopping)
                return;
            // The span first: it is what the user looks at.
            if (nextSpan) {
                span.swap(nextSpan);
                newerSpan = false;
            } else {
                usage.swap(nextUsage);
            }
        }
        try {
            if (span)
                ReadSpan(*span);
            else
                ReadUsage(*usage);
        } catch (const SStopped&) {
            // Ended or replaced by a newer span: nothing to hand over.
        }
    }
}

void CSamplesLoader::StopIfAsked(bool forSpan) const
{
    if (stopping || (forSpan && newerSpan))
        throw SStopped{};
}

bool CSamplesLoader::Read(std::int64_t from, std::int64_t to, bool forSpan,
                          const CSamplesReader::Visitor& visit)
{
    if (to < from)
        return true;
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> guard(lock);
        hook = fileHook;
    }
    unsigned count = 0;
    const CSamplesReader::Visitor checked = [&](const SSample& sample) {
        if (++count % kStopCheckEvery == 0)
            StopIfAsked(forSpan);
        visit(sample);
    };
    bool complete = true;
    int failure = 0;
    // Day by day, so the stop is looked at between the files as well.
    for (std::int64_t dayStart = from; dayStart <= to;) {
        if (hook)
            hook();
        StopIfAsked(forSpan);
        const std::int64_t nextDay = NextLocalMidnight(dayStart);
        if (!reader.ForEach(dayStart, std::min(to, nextDay - 1), checked)) {
            complete = false;
            failure = errno;
        }
        dayStart = nextDay;
    }
    if (!complete)
        errno = failure;
    return complete;
}

void CSamplesLoader::ReadSpan(const SSpanRequest& request)
{
    auto data = std::make_shared<CSpeedData>(request.gapSeconds);
    data->SetSpan(request.to - request.from);
    const bool complete =
        Read(request.from, request.to, true, [&data](const SSample& sample) { data->Add(sample); });
    const int serial = request.serial;
    QMetaObject::invokeMethod(
        this,
        [this, serial, complete, done = std::shared_ptr<const CSpeedData>(std::move(data))] {
            emit SpanLoaded(serial, done, complete);
        },
        Qt::QueuedConnection);
}

void CSamplesLoader::ReadUsage(const SUsageRequest& request)
{
    auto totals = std::make_shared<CUsageTotals>();
    const bool complete = Read(request.from, request.to, false,
                               [&totals](const SSample& sample) { totals->Add(sample); });
    const std::int64_t to = request.to;
    QMetaObject::invokeMethod(
        this,
        [this, to, complete, done = std::shared_ptr<const CUsageTotals>(std::move(totals))] {
            emit UsageLoaded(to, done, complete);
        },
        Qt::QueuedConnection);
}
