#include "core/RouterSocket.h"

#include "core/SocketListener.h"

#include <limits>

bool CRouterSocket::Create()
{
    // The descriptor itself is made by Connect, once the address family is known.
    created = true;
    return true;
}

bool CRouterSocket::Connect(const std::string& host, unsigned short port)
{
    return created && tcp.Connect(host, port, connectTimeoutMs, quitSignal);
}

CRouterSocket::EWaitResult CRouterSocket::WaitReadable(Clock::duration timeout)
{
    // Rounded up, so that a wait never ends just before its deadline and spins.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    const auto most = static_cast<long long>(std::numeric_limits<int>::max());
    return tcp.WaitReadable(static_cast<int>(ms < 0 ? 0 : ms > most ? most : ms), quitSignal);
}

CRouterSocket::EReceiveResult CRouterSocket::Receive(char* buffer, std::size_t size,
                                                     std::size_t& received)
{
    return tcp.Receive(buffer, size, received);
}

std::size_t CRouterSocket::Send(const char* data, std::size_t size)
{
    return tcp.SendAll(data, size, sendTimeoutMs, quitSignal);
}

void CRouterSocket::Close()
{
    tcp.Close();
}

void CRouterSocket::SetTimeouts(int connectMs, int sendMs)
{
    connectTimeoutMs = connectMs;
    sendTimeoutMs = sendMs;
}

void CRouterSocket::NotifyClosed(int errorCode)
{
    if (listener != nullptr)
        listener->OnSocketClosed(errorCode);
}
