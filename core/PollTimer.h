#pragma once

// The main window's poll timer, started and stopped by the session thread.
class IPollTimer
{
public:
    // Starts the timer if none runs; true if a timer runs afterwards.
    virtual bool Start(unsigned periodMs) = 0;
    // Stops the timer if one runs; false only if stopping failed.
    virtual bool Stop() = 0;

protected:
    ~IPollTimer() = default;
};
