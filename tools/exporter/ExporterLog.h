#pragma once

#include <functional>
#include <mutex>
#include <string>

// The exporter's log: one line per event on standard error, written whole, so that lines from
// many sessions never mix. Passwords are never handed to it.
class CExporterLog
{
public:
    using Sink = std::function<void(const std::string& line)>;

    // Standard error.
    CExporterLog();
    // Tests collect the lines (without the line end).
    explicit CExporterLog(Sink sink);

    void Write(const std::string& text);
    // "router NAME: text".
    void WriteRouter(const std::string& router, const std::string& text);

private:
    std::mutex lock;
    Sink sink;
};
