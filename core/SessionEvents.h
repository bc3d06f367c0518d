#pragma once

class CRouterInfo;

// What the session thread tells the main window. Every operation only posts and never waits.
class ISessionEvents
{
public:
    enum Code
    {
        CodeSessionCleared = 0,
        CodeHistoryEvent = 1,
        CodeReadings = 2,
        CodeFailure = 3,
        CodeThreadEnded = 4,
        CodeRestartRefused = 5,
    };

    virtual void OnSessionCleared() = 0;
    // The receiver gets (and deletes) a heap copy of the record.
    virtual void OnHistoryEvent(const CRouterInfo& info) = 0;
    virtual void OnReadings(const CRouterInfo& info) = 0;
    virtual void OnFailure(int exitCode) = 0;
    virtual void OnThreadEnded(int exitCode) = 0;
    // The router refused a restart request (a gateway that does not take one); told once per
    // session, which goes on. Only a driver that can tell a refusal from a failure reports it.
    virtual void OnRestartRefused() {}
    // A poll of the router begins; only a receiver that times the polls needs it.
    virtual void OnPollStarted() {}

protected:
    ~ISessionEvents() = default;
};
