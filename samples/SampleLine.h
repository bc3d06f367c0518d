#pragma once

#include "samples/Sample.h"

#include <string>
#include <string_view>

// One line of a samples file: comma-separated values (RFC 4180), numbers in the C locale
// whatever the display locale, unknown values empty, the time in ISO 8601 with the offset of
// the local clock.
class CSampleLine
{
public:
    // The first line of every samples file: each column's name and unit.
    static constexpr std::string_view kHeader =
        "time (ISO 8601),line up (0/1),PPP up (0/1),downstream rate (bit/s),"
        "upstream rate (bit/s),received (bytes),sent (bytes),downstream speed (bytes/s),"
        "upstream speed (bytes/s),network load (%),processor load (%),"
        "connection duration (s),router uptime (s)";
    static constexpr std::string_view kLineEnd = "\r\n";

    // The line without its line end.
    static std::string Format(const SSample& sample);
    // False for the header and for any line that is not a complete sample.
    static bool Parse(std::string_view line, SSample& sample);

    // "2026-12-24T04:56:16+01:00" for the moment and offset of the sample.
    static std::string FormatTime(std::int64_t time, std::int32_t utcOffset);
    static bool ParseTime(std::string_view text, std::int64_t& time, std::int32_t& utcOffset);

    // A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line break.
    static std::string Quote(std::string_view field);
};
