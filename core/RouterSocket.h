#pragma once

#include "platform/TcpSocket.h"

#include <cstddef>
#include <string>

class ISocketListener;

// The telnet connection to the router. The operations are virtual so that tests can replace
// the network with scripted bytes.
class CRouterSocket
{
public:
    CRouterSocket() = default;
    virtual ~CRouterSocket() = default;
    CRouterSocket(const CRouterSocket&) = delete;
    CRouterSocket& operator=(const CRouterSocket&) = delete;

    virtual bool Create();
    virtual bool Connect(const std::string& host, unsigned short port);
    virtual bool GetAvailable(std::size_t& count);
    // Receives up to `size` bytes; the count received, or -1.
    virtual long Receive(char* buffer, std::size_t size);
    // Sends the whole text; the count handed to the network.
    virtual std::size_t Send(const char* data, std::size_t size);
    // The descriptor to watch for the peer's close, or -1.
    virtual int Descriptor() const { return tcp.Descriptor(); }

    void SetListener(ISocketListener* newListener) { listener = newListener; }
    // Called by the owning thread's message loop when the peer closed the connection.
    void NotifyClosed(int errorCode);

private:
    CTcpSocket tcp;
    bool created = false;
    ISocketListener* listener = nullptr; // not owned
};
