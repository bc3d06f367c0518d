#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Hands out a fuzz input piece by piece: small numbers to make choices, and byte strings.
class CFuzzInput
{
public:
    CFuzzInput(const std::uint8_t* bytes, std::size_t size) : data(bytes), left(size) {}

    bool Empty() const { return left == 0; }

    unsigned Byte()
    {
        if (left == 0)
            return 0;
        --left;
        return *data++;
    }

    // Up to `limit` bytes.
    std::string Bytes(std::size_t limit)
    {
        const std::size_t n = left < limit ? left : limit;
        std::string piece(reinterpret_cast<const char*>(data), n);
        data += n;
        left -= n;
        return piece;
    }

    // A piece whose length the input chooses.
    std::string Chunk() { return Bytes(Byte() + 1); }

    std::string Rest() { return Bytes(left); }

private:
    const std::uint8_t* data;
    std::size_t left;
};
