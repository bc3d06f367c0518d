#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The router simulator (corvalink-routersim) run as a child process for a test.
//
//   CSimulatorProcess sim({"--model", "SAR703", "--password", "secret", "--frozen"});
//   ASSERT_TRUE(sim.Running());
//   ... connect to 127.0.0.1:sim.Port() ...
//   EXPECT_TRUE(sim.Command("set ppp down"));
//
// The constructor starts the program with `arguments` plus "--port 0 --quit-on-eof" (the child
// ends with the test process, whatever happens to it), and "--log <file>" in a private temporary
// folder when `withLog` is true. It waits up to 10 s for the "PORT <n>" line; if that does not
// come, the test fails (ADD_FAILURE) and Running() is false. The destructor stops the child:
// SIGTERM, then SIGKILL if it has not ended after 2 s. Not thread-safe: use one object from one
// thread. Every simulator option and control command is listed by `corvalink-routersim --help`.
class CSimulatorProcess
{
public:
    explicit CSimulatorProcess(const std::vector<std::string>& arguments, bool withLog = false);
    ~CSimulatorProcess();
    CSimulatorProcess(const CSimulatorProcess&) = delete;
    CSimulatorProcess& operator=(const CSimulatorProcess&) = delete;

    // True while the child started, announced its port and has not been stopped.
    bool Running() const { return port != 0; }
    // The loopback TCP port the simulator listens on (0 when it did not start).
    unsigned short Port() const { return port; }
    // The child's process id (for a test that stops it with SIGSTOP: a router gone silent).
    pid_t Pid() const { return child; }

    // Sends one control line (e.g. "set ppp down", "reconnect", "fault chunked") on the child's
    // standard input and waits up to 5 s for its answer. True when the answer is "ok"; otherwise
    // the answer (or the failure) is kept for LastAnswer().
    bool Command(const std::string& line);
    const std::string& LastAnswer() const { return lastAnswer; }

    // What the simulator logged so far (received command lines and telnet negotiation), or an
    // empty text when it was started without a log.
    std::string Log() const;
    // Waits until Log() contains `text` at or after offset `from`, or `timeoutMs` passes.
    bool WaitForLog(const std::string& text, int timeoutMs = 5000, std::size_t from = 0) const;

    // Stops the child now (as the destructor does); returns its exit status as from waitpid().
    int Stop();

private:
    bool ReadLine(std::string& line, int timeoutMs);
    bool WriteLine(const std::string& text);

    pid_t child = -1;
    int toChild = -1;
    int fromChild = -1;
    unsigned short port = 0;
    std::string folder;
    std::string logPath;
    std::string pending;
    std::string lastAnswer;
    int exitStatus = -1;
};
