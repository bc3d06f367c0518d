#pragma once

#include <string>
#include <sys/types.h>

// A session bus of the test's own: Debian's dbus-daemon run as a child process, so that a test
// can register a service on it without touching the desktop's bus.
//
//   CPrivateDbusDaemon bus;
//   ASSERT_TRUE(bus.Running());
//   ... connect to bus.Address() ...
//
// The constructor waits up to 10 s for the daemon to print its address; if it does not, the
// test fails (ADD_FAILURE) and Running() is false. The destructor stops the daemon (SIGTERM,
// then SIGKILL after 2 s).
class CPrivateDbusDaemon
{
public:
    CPrivateDbusDaemon();
    ~CPrivateDbusDaemon();
    CPrivateDbusDaemon(const CPrivateDbusDaemon&) = delete;
    CPrivateDbusDaemon& operator=(const CPrivateDbusDaemon&) = delete;

    bool Running() const { return !address.empty(); }
    // The bus address ("unix:path=...,guid=..."), empty when the daemon did not start.
    const std::string& Address() const { return address; }

private:
    void Stop();

    pid_t child = -1;
    std::string address;
};
