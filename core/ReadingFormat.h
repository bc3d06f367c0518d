#pragma once

#include <cstdint>
#include <string>

// The shared formatters behind every reading text (window, tray tip, clipboard, history).
namespace reading_format {

// Stands for every unknown value in every text form.
inline constexpr const char* kPlaceholder = "-------";
// Speed unit argument: kilobits per second; any other value means kilobytes per second.
inline constexpr int kUnitKilobits = 1;

std::string FormatDuration(std::int32_t seconds, bool withSeconds);
std::string FormatUptimeSpan(std::int32_t seconds);
std::string FormatSpeed(double bytesPerSecond, int unit);
std::string FormatRate(std::int32_t bitsPerSecond);
std::string FormatMegabytes(std::int64_t bytes);
std::string FormatPercent(std::uint8_t percent);

} // namespace reading_format
