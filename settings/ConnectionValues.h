#pragma once

#include <string>

// What a session connects with: the desktop's settings record, or one router of the exporter's
// configuration. The session thread reads it while the Settings window may change it.
class IConnectionValues
{
public:
    // The values one connection needs, read together.
    struct SConnection
    {
        std::string model;
        std::string address;
        std::string username;
        std::string password; // plain text
        int timerInterval = 0;
    };

    virtual SConnection GetConnection() const = 0;
    // Seconds between two polls.
    virtual int GetTimerInterval() const = 0;

protected:
    ~IConnectionValues() = default;
};
