#pragma once

#include <string>

// Whether a D-Bus bus answers at all, found out within a bounded wait: it connects to the bus's
// address and starts the authentication that every client starts, and waits for the first
// answer. Qt's own connection blocks its caller, and the program's end, for as long as a bus
// that accepts and never answers (a stopped daemon, a hung proxy) keeps it waiting; asked first,
// this probe tells such a bus apart without waiting more than its time.
class CBusProbe
{
public:
    enum class EResult
    {
        Answers,    // the bus answered: a connection to it will not hang
        Silent,     // nobody listens, or nothing came back in time
        CannotTell, // an address of a kind this probe does not speak (Qt may still reach it)
        Cancelled,  // the cancel descriptor was raised
    };

    // `address` as D-Bus writes it ("unix:path=/run/user/1000/bus", several separated by ';').
    explicit CBusProbe(std::string address) : address(std::move(address)) {}

    // Tries the first address of a kind it speaks (unix path or abstract name, tcp), within
    // timeoutMs in all; ends at once when `cancelDescriptor` becomes readable (-1: none).
    EResult Run(int timeoutMs, int cancelDescriptor) const;

    // The session bus's address: $DBUS_SESSION_BUS_ADDRESS, or the bus socket in
    // $XDG_RUNTIME_DIR where one is there, as libdbus looks for it; empty when neither.
    static std::string SessionAddress();

private:
    std::string address;
};
