/*
 * Runs a dbus-daemon child process and learns its bus address from the first line it prints, read
 * through a pipe. The constructor spawns the child and waits for that line; each failure there is
 * reported to the running test and leaves the address empty. Stop serves both the failed start and
 * the destructor, and child at -1 means there is no process left to end, so a second call does
 * nothing.
 */
#include "tests/support/PrivateDbusDaemon.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr auto kStopGrace = std::chrono::seconds(2);

// Reads up to the first line end from `fd`, within the start timeout.
std::string ReadFirstLine(int fd)
{
    std::string line;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // The deadline covers the whole line, not each read: if the first piece takes 3 s, the next
    // poll gets about 7000 ms.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return std::string();
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // Zero means that every write end is closed, as when the daemon exits before printing a
        // full line.
        if (got <= 0)
            return std::string();
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

} // namespace

CPrivateDbusDaemon::CPrivateDbusDaemon()
{
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << errno;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Its complaints about this machine's limits say nothing about the test.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "dbus-daemon";
    char session[] = "--session";
    char noFork[] = "--nofork";
    char printAddress[] = "--print-address";
    char* argv[] = {program, session, noFork, printAddress, nullptr};
    // posix_spawnp searches PATH and returns the error number itself, so the message below prints
    // that and not errno.
    const int spawned = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end left open, the read would not see end of file if the daemon
    // died.
    close(fds[1]);
    if (spawned != 0) {
        child = -1;
        close(fds[0]);
        ADD_FAILURE() << "dbus-daemon cannot be started (scripts/setup installs it): " << spawned;
        return;
    }
    address = ReadFirstLine(fds[0]);
    close(fds[0]);
    if (address.empty()) {
        ADD_FAILURE() << "dbus-daemon printed no address";
        Stop();
    }
}

CPrivateDbusDaemon::~CPrivateDbusDaemon()
{
    Stop();
}

void CPrivateDbusDaemon::Stop()
{
    address.clear();
    // kill with -1 or 0 would signal a whole set of processes, not one child.
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    int status = 0;
    // waitpid gives 0 only while the child still runs; any other result ends the wait.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child = -1;
}
