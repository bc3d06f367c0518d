#pragma once

#include <initializer_list>
#include <vector>

// The self-pipe that turns signals (the end of a desktop session: SIGTERM, SIGHUP) into a
// descriptor that a program's event loop can watch: the handler only writes one byte into the
// pipe. One object at a time in a process, since a handler has no object of its own.
class CSignalPipe
{
public:
    CSignalPipe() = default;
    // Gives the signals back their default and closes the pipe.
    ~CSignalPipe();
    CSignalPipe(const CSignalPipe&) = delete;
    CSignalPipe& operator=(const CSignalPipe&) = delete;

    // Creates the pipe and catches `signalNumbers` into it; false when the pipe cannot be had,
    // and then the signals keep their default (the process ends at once).
    bool Install(std::initializer_list<int> signalNumbers);

    // Becomes readable once a caught signal has arrived; -1 before Install.
    int ReadDescriptor() const { return readEnd; }
    // Empties the pipe; true when at least one signal had arrived since the last time.
    bool Drain();

private:
    static void Handle(int signalNumber);

    std::vector<int> caught;
    int readEnd = -1;
};
