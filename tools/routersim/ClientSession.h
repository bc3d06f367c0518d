#pragma once

#include "tools/routersim/Dialect.h"
#include "tools/routersim/FaultSet.h"
#include "tools/routersim/LineReader.h"
#include "tools/routersim/RouterState.h"
#include "tools/routersim/SimLog.h"
#include "tools/routersim/TelnetNegotiation.h"
#include "tools/routersim/TelnetParser.h"

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>

// How every connection starts and behaves.
struct SSessionSetup
{
    SConsoleSetup console;
    CTelnetNegotiation::EProfile offers = CTelnetNegotiation::EProfile::Default;
    int negotiationTimeoutMs = 1000; // how long the console waits for answers to its offers
    unsigned seed = 1;               // for the chunk sizes and the garbage bytes
};

// One telnet connection to the simulated router, run on a thread of its own: option offers,
// banner, login and commands, with the faults applied to what it prints.
class CClientSession
{
public:
    CClientSession(int socket, int id, const SSessionSetup& setup, CRouterState& state,
                   CFaultSet& faults, CSimLog& log, std::function<void()> onRestart);
    ~CClientSession();
    CClientSession(const CClientSession&) = delete;
    CClientSession& operator=(const CClientSession&) = delete;

    void Run();
    // Ends the connection from another thread: any blocking read or write returns.
    void Interrupt();
    bool Done() const { return done.load(); }

private:
    void Negotiate();
    bool WaitForAnswers();
    // One read from the client, handled. False when the connection is over.
    bool ReceiveOnce();
    bool HandleEvents(const std::vector<STelnetEvent>& events);
    void HandleCommand(const STelnetEvent& event);
    bool HandleData(const std::string& bytes);
    bool Present(const SAnswer& answer);
    bool Write(const std::string& bytes);
    bool SendAll(const char* data, size_t size);
    std::string Garbage(size_t size);
    void Log(const std::string& text) { log.Write(id, text); }
    void LogAll(const std::vector<std::string>& lines);

    const int socket;
    const int id;
    const SSessionSetup setup;
    CFaultSet& faults;
    CSimLog& log;
    std::function<void()> onRestart;
    std::unique_ptr<IDialect> dialect;
    CTelnetParser parser;
    CTelnetNegotiation negotiation;
    CLineReader reader;
    std::mt19937 random;
    std::string held; // data that came before the banner was printed
    bool greeted = false;
    bool sawFirstLine = false;
    int commandsAnswered = 0;
    std::atomic<bool> done{false};
};
