#pragma once

#include "core/RouterSocket.h"

#include <deque>
#include <string>

// A router connection made of scripted arrivals: each availability query that finds nothing
// unread lets the next chunk "arrive". What the channel sends is recorded.
class CFakeSocket : public CRouterSocket
{
public:
    void Arrive(std::string chunk) { arrivals.push_back(std::move(chunk)); }
    // Queues a query that finds nothing, so a reader sees a quiet moment between two chunks.
    void Quiet() { arrivals.push_back(std::string()); }

    bool GetAvailable(std::size_t& count) override
    {
        ++availabilityQueries;
        if (failAvailable)
            return false;
        if (unread.empty() && !arrivals.empty()) {
            unread = arrivals.front();
            arrivals.pop_front();
        }
        count = unread.size();
        return true;
    }

    long Receive(char* buffer, std::size_t size) override
    {
        const std::size_t n = shortReceive && size > 1 ? size - 1 : std::min(size, unread.size());
        unread.copy(buffer, n);
        unread.erase(0, n);
        return static_cast<long>(n);
    }

    std::size_t Send(const char* data, std::size_t size) override
    {
        if (failSend)
            return 0;
        ++sends;
        sent.append(data, size);
        return size;
    }

    std::deque<std::string> arrivals;
    std::string unread;
    std::string sent;
    int sends = 0;
    int availabilityQueries = 0;
    bool failAvailable = false;
    bool shortReceive = false;
    bool failSend = false;
};
