#pragma once

#include "tools/routersim/ClientSession.h"
#include "tools/routersim/ControlInterpreter.h"
#include "tools/routersim/Scenario.h"
#include "tools/routersim/SimOptions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The simulated router's telnet server: accepts connections (a thread each), reads control
// commands from standard input, plays the scenario, goes away for a while on a restart, and ends
// on "quit", SIGTERM or SIGINT.
class CSimServer
{
public:
    CSimServer(const SSimOptions& options, CRouterState& state, CFaultSet& faults, CSimLog& log,
               const CScenario& scenario);
    ~CSimServer();
    CSimServer(const CSimServer&) = delete;
    CSimServer& operator=(const CSimServer&) = delete;

    // Listens, prints "PORT <n>", serves until told to end. Returns the exit code.
    int Run();

private:
    using Clock = std::chrono::steady_clock;
    struct SRunning
    {
        std::unique_ptr<CClientSession> session;
        std::thread thread;
    };

    bool Listen(std::string& error);
    void StopListening();
    void Accept();
    void ReadControl();
    bool ApplyControl(const std::string& line, bool answer);
    void RunDueScenario();
    void BeginRestart();
    void EndRestartIfDue();
    void EndSessions(bool all);
    int PollTimeoutMs() const;
    void Wake();
    // Called on a connection's thread: asks for the restart and returns once the listener is
    // closed, so that the connection closes only when new ones are already refused.
    void RequestRestart();

    static constexpr size_t kMaxControlLine = 4096;

    const SSimOptions options;
    CRouterState& state;
    CFaultSet& faults;
    CSimLog& log;
    CControlInterpreter control;
    const CScenario& scenario;
    size_t nextStep = 0;
    Clock::time_point started;
    int listener = -1;
    int port = 0;
    int wakeRead = -1;
    int wakeWrite = -1;
    bool stdinOpen = true;
    std::string controlInput;
    bool quitting = false;
    bool restarting = false;
    Clock::time_point restartEnds;
    std::atomic<bool> restartRequested{false};
    std::mutex restartLock;
    std::condition_variable restartBegun;
    int restartsBegun = 0;
    std::vector<SRunning> sessions;
    int connections = 0;
};
