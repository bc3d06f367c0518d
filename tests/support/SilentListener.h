#pragma once

#include "platform/LocalSocket.h"

#include <atomic>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

// A local listener that accepts every connection and never sends a byte: a session bus whose
// daemon was stopped, or a hung proxy in front of one. Its connections stay open until it goes.
class CSilentListener
{
public:
    explicit CSilentListener(const std::string& path)
    {
        listening = listener.Listen(path);
        if (listening)
            thread = std::thread([this] { Serve(); });
    }
    ~CSilentListener()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    CSilentListener(const CSilentListener&) = delete;
    CSilentListener& operator=(const CSilentListener&) = delete;

    bool Listening() const { return listening; }
    int Connections() const { return connections; }

private:
    void Serve()
    {
        constexpr int kStopCheckMs = 10;
        while (!stop) {
            pollfd waiting{listener.Descriptor(), POLLIN, 0};
            if (::poll(&waiting, 1, kStopCheckMs) <= 0)
                continue;
            CLocalSocket peer = listener.Accept();
            if (peer.IsOpen()) {
                held.push_back(std::move(peer));
                ++connections;
            }
        }
    }

    CLocalListener listener;
    bool listening = false;
    std::vector<CLocalSocket> held;
    std::atomic<bool> stop = false;
    std::atomic<int> connections = 0;
    std::thread thread;
};
