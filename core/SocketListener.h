#pragma once

// Told when the router closes the telnet connection or it breaks.
class ISocketListener
{
public:
    // errorCode is the socket error that came with the close (0 for an orderly close).
    virtual void OnSocketClosed(int errorCode) = 0;

protected:
    ~ISocketListener() = default;
};
