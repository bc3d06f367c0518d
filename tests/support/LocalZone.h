#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

// Sets the process's time zone for one test and puts the old one back: the samples files are
// named and stamped in local time.
class CLocalZone
{
public:
    // Central European time, with its daylight-saving rules written out so that no zone database
    // is needed: +01:00, +02:00 from the last Sunday of March to the last Sunday of October.
    static constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

    explicit CLocalZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            hadZone = true;
            oldZone = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CLocalZone()
    {
        if (hadZone)
            setenv("TZ", oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    CLocalZone(const CLocalZone&) = delete;
    CLocalZone& operator=(const CLocalZone&) = delete;

private:
    bool hadZone = false;
    std::string oldZone;
};
