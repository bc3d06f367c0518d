#pragma once

// Told by CRouterInfo about new readings and about connections that ended.
class IReadingsListener
{
public:
    // The connection seen in the previous readings has ended; the record still holds its figures.
    virtual void OnConnectionEnded() = 0;
    // A new set of readings has been stored.
    virtual void OnReadingsUpdated() = 0;

protected:
    ~IReadingsListener() = default;
};
