#pragma once

#include "samples/Sample.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Reads the samples files back: complete lines only (a line cut by a crash, a header or any
// line that is not a sample is skipped), in the order they were written.
class CSamplesReader
{
public:
    using Visitor = std::function<void(const SSample&)>;

    // `directory` as for CSamplesLog.
    explicit CSamplesReader(std::string directory);

    // Visits the samples taken from `from` to `to` (seconds since the epoch, both included), in
    // the files of the local dates between; a day without a file has no samples. False when a
    // file exists but cannot be read (errno set); the samples read until then were visited.
    bool ForEach(std::int64_t from, std::int64_t to, const Visitor& visit) const;
    // The same samples appended to `samples`.
    bool Load(std::int64_t from, std::int64_t to, std::vector<SSample>& samples) const;

    // Visits every sample of one file. A missing file is an empty one; a link, a FIFO or any
    // other entry that is not a plain file is refused (false, errno set).
    static bool ReadFile(const std::string& path, const Visitor& visit);

private:
    const std::string directory;
};
