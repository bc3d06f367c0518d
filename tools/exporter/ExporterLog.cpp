/*
 * Prefixes each message and passes it to a replaceable sink, by default standard error. Write
 * holds the lock throughout the sink call, so a sink must not log through the same object.
 */
#include "tools/exporter/ExporterLog.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr const char* kPrefix = "corvalink-exporter: ";

void WriteToStandardError(const std::string& line)
{
    const std::string whole = line + "\n";
    std::size_t done = 0;
    // A write may take only part of the line, so the loop resumes at the first unwritten byte.
    while (done < whole.size()) {
        const ssize_t written = write(STDERR_FILENO, whole.data() + done, whole.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // nowhere to log to: the exporter carries on
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

CExporterLog::CExporterLog() : sink(WriteToStandardError) {}

CExporterLog::CExporterLog(Sink sink) : sink(std::move(sink)) {}

void CExporterLog::Write(const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock);
    sink(kPrefix + text);
}

void CExporterLog::WriteRouter(const std::string& router, const std::string& text)
{
    Write("router " + router + ": " + text);
}
