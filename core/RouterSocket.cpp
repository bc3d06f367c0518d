#include "core/RouterSocket.h"

#include "core/SocketListener.h"

bool CRouterSocket::Create()
{
    // The descriptor itself is made by Connect, once the address family is known.
    created = true;
    return true;
}

bool CRouterSocket::Connect(const std::string& host, unsigned short port)
{
    return created && tcp.Connect(host, port);
}

bool CRouterSocket::GetAvailable(std::size_t& count)
{
    return tcp.BytesAvailable(count);
}

long CRouterSocket::Receive(char* buffer, std::size_t size)
{
    return tcp.Receive(buffer, size);
}

std::size_t CRouterSocket::Send(const char* data, std::size_t size)
{
    return tcp.SendAll(data, size);
}

void CRouterSocket::NotifyClosed(int errorCode)
{
    if (listener != nullptr)
        listener->OnSocketClosed(errorCode);
}
