/*
 * Runs a program through fork and exec with its output in a log file that the parent reads by
 * path, so no pipe can fill up and block the child. Folder, log and argument list are made before
 * the fork. `child` is positive from a successful fork until Stop or WaitForExit has collected the
 * end, and the status stays in `exitStatus` for later calls. The exporter variant finds its port
 * by reading that log.
 */
#include "tests/exporter/ProgramProcess.h"

#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kStopGraceMs = 5000;
constexpr auto kLogPause = std::chrono::milliseconds(20);
const std::string kListening = "://127.0.0.1:"; // after "listening on http" or "https"

std::string MakeFolder()
{
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/corvalink-program-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made == nullptr ? std::string() : std::string(made) + "/";
}

} // namespace

CProgramProcess::CProgramProcess(const std::string& program,
                                 const std::vector<std::string>& arguments)
{
    folder = MakeFolder();
    if (folder.empty()) {
        ADD_FAILURE() << "cannot create a folder for the log of " << program;
        return;
    }
    logPath = folder + "output.log";
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The pointers lead into `all`, which must not change from here on. The list is built before
    // the fork because the child may not allocate.
    std::vector<char*> argv;
    for (auto& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // O_CLOEXEC closes this descriptor at exec, while the dup2 copies on 1 and 2 stay open. They
    // share one file offset, so output and errors do not overwrite each other.
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0) {
        ADD_FAILURE() << "cannot create " << logPath;
        return;
    }
    child = fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec: the test process has threads.
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        // The end signals may be blocked on the forking thread; the child starts clean.
        sigset_t none;
        // The mask survives exec: with SIGTERM still blocked, Stop would have to wait out its
        // grace time and kill.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves the parent's copied stdio buffers and exit
        // handlers alone. Started() is still true then, and the failure shows as exit status 127.
        _exit(127);
    }
    close(log);
    if (child < 0)
        ADD_FAILURE() << "cannot start " << program;
}

CProgramProcess::~CProgramProcess()
{
    Stop();
    if (!folder.empty()) {
        // With an error code given, a failed removal is not thrown out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

std::string CProgramProcess::Log() const
{
    return logPath.empty() || !CTempDir::Exists(logPath) ? std::string()
                                                         : CTempDir::ReadFile(logPath);
}

bool CProgramProcess::WaitForLog(const std::string& text, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (Log().find(text) != std::string::npos)
            return true;
        if (child <= 0 || waitpid(child, nullptr, WNOHANG | WNOWAIT) == child)
            break;
        std::this_thread::sleep_for(kLogPause);
    }
    // One last read finds text written during the final pause; with a timeout of 0 it is the only
    // read.
    return Log().find(text) != std::string::npos;
}

int CProgramProcess::Stop()
{
    if (child <= 0)
        return exitStatus;
    kill(child, SIGTERM);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopGraceMs);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kLogPause);
    }
    // The pid is free for reuse once collected, so no later call may signal it.
    child = -1;
    exitStatus = status;
    return status;
}

int CProgramProcess::WaitForExit(int timeoutMs)
{
    if (child <= 0)
        return exitStatus;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        // `child` is kept, so Stop or another wait can still collect the status.
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(kLogPause);
    }
    child = -1;
    exitStatus = status;
    return status;
}

long CProgramProcess::ResidentKiB() const
{
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 is a prefix test. "VmRSS:   5120 kB" gives 5120: atol skips the
        // blanks and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

CExporterProcess::CExporterProcess(const std::string& configPath,
                                   const std::vector<std::string>& extraArguments)
    : CProgramProcess(CORVALINK_EXPORTER_PATH, [&] {
          // Built inside the initialiser because the base class starts the program before this
          // constructor's body runs.
          std::vector<std::string> all{"--config", configPath, "--listen", "127.0.0.1:0"};
          all.insert(all.end(), extraArguments.begin(), extraArguments.end());
          return all;
      }())
{
    if (!WaitForLog(kListening)) {
        ADD_FAILURE() << "the exporter did not announce its port within 10 s:\n" << Log();
        return;
    }
    const std::string log = Log();
    // The text is known to be there, so find succeeds; atoi stops at the first character after the
    // digits.
    port = static_cast<unsigned short>(
        std::atoi(log.c_str() + log.find(kListening) + kListening.size()));
}
