#pragma once

#include <ctime>

// Turns a local date and time as a router prints it into a calendar time.
class CLocalCalendar
{
public:
    // Out-of-range fields are normalised as the C library does (the 32nd of a month is the first
    // of the next); daylight saving is decided by the conversion. False only when the result
    // cannot be represented.
    static bool ToCalendarTime(int year, int month, int day, int hour, int minute, int second,
                               std::time_t& result);

    // later - earlier in seconds, kept within the int range: a difference too large for it is
    // -1 (unusable), one too far below zero stays far below zero.
    static int SecondsBetween(std::time_t earlier, std::time_t later);
};
