#pragma once

#include "core/RouterModels.h"
#include "core/RouterThread.h"
#include "resources/StringIds.h"
#include "settings/Settings.h"
#include "tests/drivers/DriverChecks.h"
#include "tests/session/SessionFixture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SessionRecorder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace stress {

// Each read attempt of a prompt wait sleeps this long: a wait that runs out takes about 0.6 s
// instead of 15 s, while a router on loopback still answers well within it on a busy machine
// (the sanitizer stages run the tests side by side).
constexpr unsigned kDriverSleepMs = 2;
constexpr unsigned kRestartWaitMs = 50;
constexpr std::chrono::seconds kEndPatience{20};

inline std::string Loopback(unsigned short port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// A loopback port on which nothing listens.
inline unsigned short ClosedPort()
{
    unsigned short port;
    {
        CScriptedServer probe({});
        port = probe.Port();
    }
    return port;
}

inline std::string HistoryEntry(unsigned statusId)
{
    return "history " + std::to_string(statusId);
}

inline std::vector<std::string> HistoryEntries(const std::vector<unsigned>& statusIds)
{
    std::vector<std::string> entries;
    for (unsigned id : statusIds)
        entries.push_back(HistoryEntry(id));
    return entries;
}

// The model registry as the program holds it for a whole run, with the prompt waits shortened.
class CFastModels : public CRouterModels
{
public:
    CFastModels() { Pace(kDriverSleepMs); }

    // The pause that each attempt of a prompt wait stands for, for drivers created from now on.
    void Pace(unsigned milliseconds)
    {
        SetDriverClock([milliseconds](std::chrono::milliseconds) {
            return std::chrono::milliseconds(milliseconds);
        });
    }
};

// One session thread started the way the main window starts it, with a recorder that plays the
// main window. The main window's answer to a failure (quit with the same code) is given by
// EndAfterFailure, so that each step can be checked.
class CSessionRun
{
public:
    CSessionRun(IDriverFactory& factory, CSettings& settings, bool bannerFirst = false)
        : CSessionRun(factory, settings,
                      bannerFirst
                          ? CRouterThread::SocketMaker([] { return new CBannerFirstSocket(); })
                          : CRouterThread::SocketMaker())
    {
    }
    // With the connections made by `sockets` (none: the product's).
    CSessionRun(IDriverFactory& factory, CSettings& settings, CRouterThread::SocketMaker sockets)
    {
        thread = CRouterThread::Start();
        if (thread == nullptr)
            return;
        end = thread->GetEndSignal();
        thread->Bind(&factory, &recorder, &settings, &recorder);
        thread->SetRestartWait(kRestartWaitMs);
        if (sockets)
            thread->SetSocketMaker(std::move(sockets));
        connectPosted = thread->PostConnect();
    }

    ~CSessionRun()
    {
        if (thread != nullptr && !ended) {
            thread->PostQuit(CRouterThread::ExitClosed);
            EXPECT_TRUE(end->WaitFor(static_cast<unsigned>(kEndMs))) << "the session did not end";
        }
    }
    CSessionRun(const CSessionRun&) = delete;
    CSessionRun& operator=(const CSessionRun&) = delete;

    bool Started() const { return thread != nullptr && connectPosted; }

    // The main window's answer to OnFailure(exitCode); true when the thread then ended with it.
    ::testing::AssertionResult EndAfterFailure(int exitCode)
    {
        if (!recorder.WaitFor("failure " + std::to_string(exitCode)))
            return ::testing::AssertionFailure()
                   << "no failure " << exitCode << ": " << ::testing::PrintToString(recorder.Log());
        return Quit(exitCode);
    }

    ::testing::AssertionResult Quit(int exitCode)
    {
        if (!thread->PostQuit(exitCode))
            return ::testing::AssertionFailure() << "the quit command was refused";
        if (!end->WaitFor(static_cast<unsigned>(kEndMs)))
            return ::testing::AssertionFailure() << "the session thread did not end";
        ended = true;
        const int code = end->Wait();
        if (code != exitCode)
            return ::testing::AssertionFailure() << "the thread ended with " << code;
        return ::testing::AssertionSuccess();
    }

    // The log entries that start with `prefix`, in order.
    std::vector<std::string> Entries(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& entry : recorder.Log()) {
            if (entry.rfind(prefix, 0) == 0)
                found.push_back(entry);
        }
        return found;
    }

    CRouterThread* thread = nullptr;
    CSessionRecorder recorder;

private:
    static constexpr long kEndMs = std::chrono::milliseconds(kEndPatience).count();

    std::shared_ptr<const CRouterThread::CEndSignal> end;
    bool connectPosted = false;
    bool ended = false;
};

// A router script for CScriptedServer made of a driver answer file: the greeting, the login
// exchanges and whole polls, with any fault step in between. The server keeps everything the
// client sent, so each expectation is the whole dialogue so far: a command that comes once per
// poll is then awaited afresh every time.
class CRouterScript
{
public:
    CRouterScript(const std::string& answerFile, std::size_t loginLines)
    {
        for (const auto& [line, answer] : CAnswerFile::Load(answerFile)) {
            if (line.empty())
                greeting = answer;
            else if (login.size() < loginLines)
                login.emplace_back(line, answer);
            else
                poll.emplace_back(line, answer);
        }
    }

    CRouterScript& Greet() { return Then(CScriptedServer::Send(greeting)); }
    // The first bytes of the greeting only.
    CRouterScript& GreetPart(std::size_t bytes)
    {
        return Then(CScriptedServer::Send(greeting.substr(0, bytes)));
    }
    CRouterScript& Login()
    {
        for (const auto& [line, answer] : login)
            Exchange(line, answer);
        return *this;
    }
    // Waits for the login's first line and stops there.
    CRouterScript& AwaitFirstLoginLine() { return Await(login.front().first); }
    CRouterScript& Poll()
    {
        for (const auto& [line, answer] : poll)
            Exchange(line, answer);
        return *this;
    }
    // A poll cut short: its first `whole` exchanges, then the next command awaited and only the
    // first `bytes` of its answer sent.
    CRouterScript& PollCut(std::size_t whole, std::size_t bytes)
    {
        for (std::size_t i = 0; i < whole; ++i)
            Exchange(poll[i].first, poll[i].second);
        Await(poll[whole].first);
        return Then(CScriptedServer::Send(poll[whole].second.substr(0, bytes)));
    }
    // Waits for the poll's first command and answers nothing yet.
    CRouterScript& AwaitPoll() { return Await(poll.front().first); }
    CRouterScript& Then(CScriptedServer::SStep step)
    {
        script.push_back(std::move(step));
        return *this;
    }

    CScriptedServer::Script Build() const { return script; }
    const std::string& FirstPollCommand() const { return poll.front().first; }

private:
    CRouterScript& Await(const std::string& line)
    {
        sent += line + "\r\n";
        return Then(CScriptedServer::Expect(sent));
    }
    void Exchange(const std::string& line, const std::string& answer)
    {
        Await(line);
        Then(CScriptedServer::Send(answer));
    }

    std::string greeting;
    std::vector<std::pair<std::string, std::string>> login;
    std::vector<std::pair<std::string, std::string>> poll;
    std::string sent;
    CScriptedServer::Script script;
};

// The router of the end-to-end stress tests: the home shell console, which logs in with the
// password and the "home" command.
constexpr char kModel[] = "SAR703";
constexpr char kAnswerFile[] = "home_shell_line_up.txt";
constexpr std::size_t kLoginLines = 2;

inline CRouterScript HomeShell()
{
    return CRouterScript(kAnswerFile, kLoginLines);
}

} // namespace stress
