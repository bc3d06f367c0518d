#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A program run as a child process for a test, its standard output and error going to a log
// file in a private temporary folder. The destructor stops it: SIGTERM, then SIGKILL when it
// has not ended after 5 s. Not thread-safe: use one object from one thread.
class CProgramProcess
{
public:
    CProgramProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~CProgramProcess();
    CProgramProcess(const CProgramProcess&) = delete;
    CProgramProcess& operator=(const CProgramProcess&) = delete;

    bool Started() const { return child > 0; }
    pid_t Pid() const { return child; }
    // What the program wrote so far.
    std::string Log() const;
    // Waits until Log() contains `text`, or `timeoutMs` passes, or the program ends.
    bool WaitForLog(const std::string& text, int timeoutMs = 10000) const;
    // Stops the program now (as the destructor does); its status as from waitpid() (-1 when
    // it was not running).
    int Stop();
    // Waits up to `timeoutMs` for the program to end by itself; its status as from waitpid(),
    // or -1 when it is still running (then it is left running).
    int WaitForExit(int timeoutMs = 10000);
    // The program's resident memory in KiB, from /proc (0 when it cannot be read).
    long ResidentKiB() const;

private:
    pid_t child = -1;
    std::string folder;
    std::string logPath;
    int exitStatus = -1;
};

// corvalink-exporter with `--config configPath --listen 127.0.0.1:0`, waited for until it
// announces its port (0 when it did not within 10 s).
class CExporterProcess : public CProgramProcess
{
public:
    explicit CExporterProcess(const std::string& configPath,
                              const std::vector<std::string>& extraArguments = {});
    unsigned short Port() const { return port; }

private:
    unsigned short port = 0;
};
