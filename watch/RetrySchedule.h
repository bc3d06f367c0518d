#pragma once

class CRouterInfo;

// What the session runner asks when a session has worked or ended: the reconnection wait of the
// exporter, or the window's watch, which tells the desktop as well.
class IRetrySchedule
{
public:
    // Readings arrived: the connection settings work.
    virtual void OnSessionWorked(const CRouterInfo& readings) = 0;
    // A session ended with `exitCode`, not by a close: true when a reconnection wait now runs.
    virtual bool OnSessionEnded(int exitCode) = 0;

protected:
    ~IRetrySchedule() = default;
};
