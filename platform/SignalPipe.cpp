#include "platform/SignalPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe's write end, for the handler; -1 while no pipe is installed.
volatile sig_atomic_t gWriteEnd = -1;

} // namespace

CSignalPipe::~CSignalPipe()
{
    for (int signalNumber : caught)
        std::signal(signalNumber, SIG_DFL);
    if (readEnd >= 0)
        ::close(readEnd);
    if (gWriteEnd >= 0)
        ::close(gWriteEnd);
    gWriteEnd = -1;
}

bool CSignalPipe::Install(std::initializer_list<int> signalNumbers)
{
    int ends[2] = {-1, -1};
    if (readEnd >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    readEnd = ends[0];
    gWriteEnd = ends[1];
    struct sigaction action = {};
    action.sa_handler = &CSignalPipe::Handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : signalNumbers) {
        ::sigaction(signalNumber, &action, nullptr);
        caught.push_back(signalNumber);
    }
    return true;
}

bool CSignalPipe::Drain()
{
    bool arrived = false;
    char bytes[16];
    while (readEnd >= 0 && ::read(readEnd, bytes, sizeof bytes) > 0)
        arrived = true;
    return arrived;
}

// Runs in the signal's context: only the pipe write, which is async-signal-safe. A full pipe
// loses nothing: one byte waiting is enough.
void CSignalPipe::Handle(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd, &byte, 1);
    errno = savedErrno;
}
