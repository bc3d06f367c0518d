/*
 * Runs a program on two pipes and talks to it line by line: the first pipe carries control lines
 * to its standard input, the second brings back its output, which ReadLine gathers in `pending`
 * and cuts at line ends. The constructor forks the child and reads until the port is announced; a
 * non-zero `port` then marks it as running, and Command refuses to write without it. Stop reaps
 * the child, closes both pipes and sets `port` back to 0, and the destructor relies on it before
 * removing the log folder.
 */
#include "tests/support/SimulatorProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kStopGraceMs = 2000;
const std::string kPortLine = "PORT ";

// Returns the new folder with a trailing '/', or an empty text when it cannot be made.
std::string MakeFolder()
{
    char pattern[] = "/tmp/corvalink-sim-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made == nullptr ? std::string() : std::string(made) + "/";
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace

CSimulatorProcess::CSimulatorProcess(const std::vector<std::string>& arguments, bool withLog)
{
    std::vector<std::string> all{CORVALINK_ROUTERSIM_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The child ends with the test process even if that one dies: its standard input closes.
    all.insert(all.end(), {"--port", "0", "--quit-on-eof"});
    if (withLog) {
        folder = MakeFolder();
        if (folder.empty()) {
            ADD_FAILURE() << "cannot create a folder for the simulator log";
            return;
        }
        logPath = folder + "routersim.log";
        all.insert(all.end(), {"--log", logPath});
    }
    // execv takes an array of char pointers ended by a null one. They point into the strings of
    // `all`, so `all` must not change from here on.
    std::vector<char*> argv;
    for (auto& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int input[2];
    int output[2];
    // Close-on-exec keeps the child from inheriting the write end of its own standard input, which
    // would hide the end of file that --quit-on-eof waits for. dup2 leaves the flag off the two
    // copies the child does need.
    if (pipe2(input, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make a pipe for the simulator";
        return;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        ADD_FAILURE() << "cannot make a pipe for the simulator";
        return;
    }
    child = fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec: the test process has threads.
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // The child's ends are closed here too, or a read would never see the end of file when the
    // child exits.
    close(input[0]);
    close(output[1]);
    toChild = input[1];
    fromChild = output[0];
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << CORVALINK_ROUTERSIM_PATH;
        return;
    }

    std::string line;
    const auto start = std::chrono::steady_clock::now();
    // All lines share one budget: if other output took 3 s, the next read gets about 7000 ms.
    while (ReadLine(line, static_cast<int>(kStartTimeoutMs - MillisecondsSince(start)))) {
        if (line.rfind(kPortLine, 0) == 0) {
            port = static_cast<unsigned short>(std::atoi(line.c_str() + kPortLine.size()));
            break;
        }
    }
    if (port == 0)
        ADD_FAILURE() << "the router simulator did not announce its port within 10 s";
}

CSimulatorProcess::~CSimulatorProcess()
{
    Stop();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// Bytes behind the line end stay in `pending` for the next call, so a line that is already there
// is returned even when no time is left. On failure `line` is untouched and a partial line is
// kept.
bool CSimulatorProcess::ReadLine(std::string& line, int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        const long long left = timeoutMs - MillisecondsSince(start);
        if (fromChild < 0 || left <= 0)
            return false;
        pollfd watch{fromChild, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(left));
        // A signal only interrupts the wait; the remaining time is worked out again, so it does
        // not grow.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[512];
        const ssize_t got = read(fromChild, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        pending.append(buffer, static_cast<size_t>(got));
    }
}

bool CSimulatorProcess::WriteLine(const std::string& text)
{
    // A simulator that has ended must fail the write, not raise SIGPIPE in the test process:
    // block the signal on this thread and take back one it raised.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = write(toChild, text.data(), text.size());
    if (written < 0 && errno == EPIPE) {
        // A zero timeout takes a pending signal without waiting for one. It must go before the old
        // mask returns, or it would be delivered then.
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written == static_cast<ssize_t>(text.size());
}

bool CSimulatorProcess::Command(const std::string& line)
{
    lastAnswer.clear();
    if (!Running() || toChild < 0) {
        lastAnswer = "the simulator is not running";
        return false;
    }
    if (!WriteLine(line + "\n")) {
        lastAnswer = "cannot write to the simulator";
        return false;
    }
    if (!ReadLine(lastAnswer, kAnswerTimeoutMs)) {
        lastAnswer = "no answer from the simulator";
        return false;
    }
    return lastAnswer == "ok";
}

std::string CSimulatorProcess::Log() const
{
    if (logPath.empty())
        return {};
    std::ifstream in(logPath, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool CSimulatorProcess::WaitForLog(const std::string& text, int timeoutMs, std::size_t from) const
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The log is read afresh each round and searched before the time is checked, so a timeout
        // of 0 still looks once.
        if (Log().find(text, from) != std::string::npos)
            return true;
        if (MillisecondsSince(start) >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int CSimulatorProcess::Stop()
{
    if (child > 0) {
        kill(child, SIGTERM);
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
               MillisecondsSince(start) < kStopGraceMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended == 0) {
            kill(child, SIGKILL);
            ended = waitpid(child, &status, 0);
        }
        // The raw status is kept, so a second Stop returns the same value without signalling a
        // process id that may have been reused.
        exitStatus = ended == child ? status : -1;
        child = -1;
    }
    for (int* fd : {&toChild, &fromChild}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    port = 0;
    return exitStatus;
}
