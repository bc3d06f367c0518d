/*
 * Reads sample files on two worker threads, one for spans and one for usage totals, so neither
 * kind of read waits for the other. A request is left in a slot under the lock and replaces one
 * still waiting there; the worker takes it, reads day by day and posts the result to the loader's
 * own thread, where it is emitted as a signal. A newer span request or the destructor ends a read
 * by an SStopped exception, which Run catches, and nothing is emitted for it.
 */
#include "ui/graph/SamplesLoader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

// How often, in samples, a read looks whether it should stop: often enough to stop within
// milliseconds, rarely enough to cost nothing.
constexpr unsigned kStopCheckEvery = 4096;
// Threads that read a span's days at once.
constexpr unsigned kMostReaders = 8;

// The first moment of the local day after the one `time` is on.
std::int64_t NextLocalMidnight(std::int64_t time)
{
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    // mktime carries day 32 over into the next month, and tm_isdst = -1 lets it work out summer
    // time, so days of 23 or 25 hours come out right.
    ++local.tm_mday;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    // The result is always later than `time`, even if mktime fails with -1; otherwise the loop in
    // DaysOf would not end.
    return std::max<std::int64_t>(static_cast<std::int64_t>(mktime(&local)), time + 1);
}

} // namespace

// The threads start inside this list, so the members Run uses must be declared before them.
CSamplesLoader::CSamplesLoader(std::string folder, QObject* parent)
    : QObject(parent), reader(std::move(folder)), spanWorker([this] { Run(true); }),
      usageWorker([this] { Run(false); })
{
}

CSamplesLoader::~CSamplesLoader()
{
    {
        // Set under the lock, so a worker between its check and its sleep cannot miss the wake-up.
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    spanWorker.join();
    usageWorker.join();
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
        // Tells a span read under way to give up, as its answer is no longer wanted.
        newerSpan = true;
    }
    // Both workers wait on the same condition; waking just one could wake the wrong one.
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

void CSamplesLoader::Run(bool forSpans)
{
    for (;;) {
        std::optional<SSpanRequest> span;
        std::optional<SUsageRequest> usage;
        {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [&] { return stopping || (forSpans ? !!nextSpan : !!nextUsage); });
            if (stopping)
                return;
            if (forSpans) {
                // The swap empties the slot, and the flag is cleared under the same lock, so a
                // request that comes right after sets it again and is not lost. The reading itself
                // runs unlocked, so callers do not wait for files.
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
    // Usage reads ignore newer spans and stop only at the end.
    if (stopping || (forSpan && newerSpan))
        throw SStopped{};
}

std::vector<CSamplesLoader::SDay> CSamplesLoader::DaysOf(std::int64_t from, std::int64_t to)
{
    std::vector<SDay> days;
    for (std::int64_t dayStart = from; dayStart <= to;) {
        const std::int64_t nextDay = NextLocalMidnight(dayStart);
        // Both ends are included, hence the - 1. Monday 22:00 to Wednesday 01:00 gives three
        // pieces: Monday to 23:59:59, all of Tuesday, and Wednesday's first hour. If `from` is
        // after `to`, there are none.
        days.push_back({dayStart, std::min(to, nextDay - 1)});
        dayStart = nextDay;
    }
    return days;
}

bool CSamplesLoader::ReadDay(const SDay& day, bool forSpan, const CSamplesReader::Visitor& visit)
{
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Copied so that it runs without the lock: a hook that asks for a new span would otherwise
        // block on it.
        hook = fileHook;
    }
    if (hook)
        hook();
    StopIfAsked(forSpan);
    unsigned count = 0;
    return reader.ForEach(day.from, day.to, [&](const SSample& sample) {
        if (++count % kStopCheckEvery == 0)
            StopIfAsked(forSpan);
        visit(sample);
    });
}

bool CSamplesLoader::Read(std::int64_t from, std::int64_t to, bool forSpan,
                          const CSamplesReader::Visitor& visit)
{
    bool complete = true;
    int failure = 0;
    // Day by day, so the stop is looked at between the files as well.
    for (const SDay& day : DaysOf(from, to)) {
        if (!ReadDay(day, forSpan, visit)) {
            complete = false;
            // Kept aside, because reading the later days may change errno.
            failure = errno;
        }
    }
    if (!complete)
        errno = failure;
    return complete;
}

void CSamplesLoader::ReadSpan(const SSpanRequest& request)
{
    // Each day's file apart, on as many threads as there are days and cores (a week at a 1 s
    // interval is 604,800 lines), then joined in their order.
    const std::vector<SDay> days = DaysOf(request.from, request.to);
    std::vector<CSpeedData> pieces(days.size(), CSpeedData(request.gapSeconds));
    for (CSpeedData& piece : pieces)
        piece.SetSpan(request.to - request.from);
    std::atomic<std::size_t> nextDay{0};
    std::atomic<bool> complete{true};
    std::atomic<int> failure{0};
    std::atomic<bool> stopped{false};
    const auto readDays = [&] {
        // Each thread takes the next untaken day and fills that day's piece alone, so the pieces
        // need no lock.
        for (std::size_t day = nextDay++; day < days.size() && !stopped; day = nextDay++) {
            CSpeedData& piece = pieces[day];
            try {
                if (!ReadDay(days[day], true,
                             [&piece](const SSample& sample) { piece.Add(sample); })) {
                    failure = errno;
                    complete = false;
                }
            } catch (const SStopped&) {
                // An exception leaving a helper thread would end the program, so it becomes a flag
                // here and is thrown again after the joins.
                stopped = true;
            }
        }
    };
    // hardware_concurrency may return 0, which the clamp makes 1. Seven days from midday touch
    // eight dates; on four cores that is three helpers plus this thread.
    const std::size_t threads = std::min<std::size_t>(
        days.size(), std::clamp(std::thread::hardware_concurrency(), 1u, kMostReaders));
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < threads; ++i)
        helpers.emplace_back(readDays);
    readDays();
    for (std::thread& helper : helpers)
        helper.join();
    if (stopped)
        throw SStopped{};
    auto data = std::make_shared<CSpeedData>(request.gapSeconds);
    data->SetSpan(request.to - request.from);
    for (const CSpeedData& piece : pieces)
        data->Append(piece);
    if (!complete)
        errno = failure;
    const int serial = request.serial;
    // Queued with the loader as context, so the call is dropped if the loader is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, serial, ok = complete.load(),
         done = std::shared_ptr<const CSpeedData>(std::move(data))] {
            emit SpanLoaded(serial, done, ok);
        },
        Qt::QueuedConnection);
}

void CSamplesLoader::ReadUsage(const SUsageRequest& request)
{
    auto totals = std::make_shared<CUsageTotals>();
    const bool complete = Read(request.from, request.to, false,
                               [&totals](const SSample& sample) { totals->Add(sample); });
    // Handed back so the receiver can tell which later readings the totals lack.
    const std::int64_t to = request.to;
    QMetaObject::invokeMethod(
        this,
        [this, to, complete, done = std::shared_ptr<const CUsageTotals>(std::move(totals))] {
            emit UsageLoaded(to, done, complete);
        },
        Qt::QueuedConnection);
}
