#pragma once

#include <cstddef>
#include <string>

// The telnet side of the router channel, free of the socket: bytes in; the data, the refusals to
// send and the state kept between calls out. Every option the router offers or asks for is
// refused (a refusal that repeats the last one is not sent again), go-aheads are dropped and an
// escaped 255 stays doubled until the reply is finished, so that a search never mistakes it for
// a command; subnegotiation and the other commands are not spoken here.
class CTelnetFilter
{
public:
    static constexpr unsigned char IAC = 255;
    static constexpr unsigned char DONT = 254;
    static constexpr unsigned char DO = 253;
    static constexpr unsigned char WONT = 252;
    static constexpr unsigned char WILL = 251;
    static constexpr unsigned char GA = 249;

    // Takes the commands out of `text` from `scanned` on (what lies before it has been
    // handled) and adds their refusals to `refusals`; leaves `scanned` where an incomplete
    // command begins, or at the end. False for a command that is not spoken here.
    bool Scan(std::string& text, std::size_t& scanned, std::string& refusals);
    // A reply that is complete: an incomplete command at its end moves to `held`, for the next
    // read, and each escaped pair becomes its one data byte.
    static void Finish(std::string& text, std::string& held);

    // Data to send: each 255 doubled, so that the router reads it as data.
    static void Escape(std::string& text);

    // The refusal sent last (empty before the first).
    const std::string& LastRefusal() const { return lastRefusal; }

private:
    void Refuse(unsigned char verb, unsigned char option, std::string& refusals);

    std::string lastRefusal;
};
