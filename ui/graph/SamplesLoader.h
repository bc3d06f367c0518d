#pragma once

#include "samples/SamplesReader.h"
#include "samples/UsageTotals.h"
#include "ui/graph/SpeedData.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Reads the samples files for the graph window on threads of its own, so that a long span or a
// year of usage never holds the window: a span for the speed page (a newer request stops the
// one under way) and, beside it, the usage totals (read once, then kept up by the readings that
// come). The results arrive on the window's thread as signals. Destroying the loader stops a
// read at once.
class CSamplesLoader : public QObject
{
    Q_OBJECT

public:
    struct SSpanRequest
    {
        std::int64_t from;
        std::int64_t to;
        std::int64_t gapSeconds;
        int serial; // handed back with the result, so the window takes only its latest
    };
    struct SUsageRequest
    {
        std::int64_t from;
        std::int64_t to;
    };

    explicit CSamplesLoader(std::string folder, QObject* parent = nullptr);
    ~CSamplesLoader() override;
    CSamplesLoader(const CSamplesLoader&) = delete;
    CSamplesLoader& operator=(const CSamplesLoader&) = delete;

    void LoadSpan(const SSpanRequest& request);
    void LoadUsage(const SUsageRequest& request);
    bool Stopping() const { return stopping; }
    int UsageReads() const { return usageReads; }

    // Test seam: called on the reading thread before each file's read.
    void SetFileHook(std::function<void()> hook);

signals:
    // `complete` is false when a file could not be read (what could be read is there).
    void SpanLoaded(int serial, std::shared_ptr<const CSpeedData> data, bool complete);
    void UsageLoaded(std::int64_t to, std::shared_ptr<const CUsageTotals> totals, bool complete);

private:
    struct SStopped
    {
    };
    // One local day of a span: the piece of it in one file.
    struct SDay
    {
        std::int64_t from;
        std::int64_t to;
    };
    static std::vector<SDay> DaysOf(std::int64_t from, std::int64_t to);
    bool ReadDay(const SDay& day, bool forSpan, const CSamplesReader::Visitor& visit);
    // The loop of one of the two threads: spans, or the usage (a year of it must not hold a
    // span the user waits for).
    void Run(bool forSpans);
    void ReadSpan(const SSpanRequest& request);
    void ReadUsage(const SUsageRequest& request);
    // Visits the span day by day, stopping as soon as the loader ends or, for a span, a newer
    // request comes.
    bool Read(std::int64_t from, std::int64_t to, bool forSpan,
              const CSamplesReader::Visitor& visit);
    void StopIfAsked(bool forSpan) const;

    CSamplesReader reader;
    std::function<void()> fileHook;
    std::mutex lock;
    std::condition_variable wake;
    std::optional<SSpanRequest> nextSpan;
    std::optional<SUsageRequest> nextUsage;
    std::atomic<bool> newerSpan{false};
    std::atomic<bool> stopping{false};
    int usageReads = 0;
    std::thread spanWorker;
    std::thread usageWorker;
};
