#pragma once

#include "core/RouterSocket.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>

// A router connection whose bytes arrive as queued pieces: each availability query that finds
// nothing unread lets the next piece arrive. Sending is accepted and ignored unless a subclass
// answers it.
class CFuzzPieceSocket : public CRouterSocket
{
public:
    void Queue(std::string piece) { pieces.push_back(std::move(piece)); }

    bool GetAvailable(std::size_t& count) override
    {
        if (unread.empty() && !pieces.empty()) {
            unread = pieces.front();
            pieces.pop_front();
        }
        count = unread.size();
        return true;
    }

    long Receive(char* buffer, std::size_t size) override
    {
        const std::size_t n = std::min(size, unread.size());
        unread.copy(buffer, n);
        unread.erase(0, n);
        return static_cast<long>(n);
    }

    std::size_t Send(const char*, std::size_t size) override { return size; }

private:
    std::deque<std::string> pieces;
    std::string unread;
};
