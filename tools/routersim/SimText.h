#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Text forms in which the simulated routers print their figures.
class CSimText
{
public:
    // "1:02:03" below a day, "2:01:02:03" (days first) from a day on.
    static std::string ClockDuration(int64_t seconds);
    // "26:03:04": hours not wrapped into days, as a "HH:MM:SS" field prints them.
    static std::string HoursClock(int64_t seconds);
    // "3 days, 4 hours, 5 minutes": the largest unit and the two below it, at most.
    static std::string WordDuration(int64_t seconds);
    // "Tue Dec 22 13:15:36 2026" in local time, English names whatever the locale (24 bytes).
    static std::string TextDate(time_t when);
    // "12/22/2026 13:15:36" in local time.
    static std::string NumericDate(time_t when);
    // "13:15:36" in local time.
    static std::string TimeOfDay(time_t when);
    // Every "\n" not already preceded by "\r" becomes "\r\n", as a console's terminal sends it.
    static std::string ToCrLf(const std::string& text);
    // Trims blanks and collapses inner runs of blanks to one, so "ppp  1 info all " is a command.
    static std::string NormaliseCommand(const std::string& line);
    static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
