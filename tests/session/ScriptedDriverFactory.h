#pragma once

#include "core/DriverFactory.h"
#include "core/RouterDriver.h"
#include "core/RouterInfo.h"
#include "resources/ResourceException.h"
#include "tests/support/SessionRecorder.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What the scripted drivers answer; the test may change it while a session runs.
class CDriverPlan
{
public:
    enum Poll
    {
        PollOnline,  // the PPP link is up, counters grow
        PollOffline, // the PPP link is down
        PollFail,    // the router answers nothing useful
    };

    void SetLogin(bool login, bool enter)
    {
        std::lock_guard<std::mutex> guard(lock);
        loginResult = login;
        enterResult = enter;
    }
    void SetRestart(bool result)
    {
        std::lock_guard<std::mutex> guard(lock);
        restartResult = result;
    }
    // The next polls answer these, then every poll is online again.
    void QueuePolls(std::vector<Poll> polls)
    {
        std::lock_guard<std::mutex> guard(lock);
        pending.insert(pending.end(), polls.begin(), polls.end());
    }

    bool Login() const { return Read(loginResult); }
    bool Enter() const { return Read(enterResult); }
    bool Restart() const { return Read(restartResult); }
    Poll NextPoll()
    {
        std::lock_guard<std::mutex> guard(lock);
        if (pending.empty())
            return PollOnline;
        const Poll next = pending.front();
        pending.pop_front();
        return next;
    }

private:
    bool Read(const bool& value) const
    {
        std::lock_guard<std::mutex> guard(lock);
        return value;
    }

    mutable std::mutex lock;
    bool loginResult = true;
    bool enterResult = true;
    bool restartResult = true;
    std::deque<Poll> pending;
};

// A driver with the real channel and a dialogue of the test's choosing. Each call is noted in
// the recorder ("driver 2 poll"), numbered by the driver it came from, and each sends one line
// so that a scripted peer can follow the session.
class CScriptedDriver : public CRouterDriver
{
public:
    CScriptedDriver(int number, CDriverPlan& plan, CSessionRecorder& recorder)
        : number(number), plan(plan), recorder(recorder)
    {
    }

    bool Login(const std::string& userName, const std::string& password) override
    {
        Note("login " + userName + "/" + password);
        return SendLine("login") && plan.Login();
    }
    bool EnterCommandMode() override
    {
        Note("enter");
        return plan.Enter();
    }
    bool RestartRouter() override
    {
        Note("restart");
        return SendLine("restart") && plan.Restart();
    }
    bool ReadRouterInfo(CRouterInfo& info) override
    {
        Note("poll");
        if (!SendLine("poll"))
            return false;
        ++polls;
        switch (plan.NextPoll()) {
        case CDriverPlan::PollOffline:
            return info.UpdateOffline("3", "4", 1000 + polls);
        case CDriverPlan::PollFail:
            return false;
        case CDriverPlan::PollOnline:
        default:
            return info.UpdateOnline(10 * polls, 10 * polls, "8000", "800",
                                     std::to_string(100000 * polls), std::to_string(1000 * polls),
                                     "10.0.0." + std::to_string(number), "3", "4", 1000 + polls);
        }
    }

private:
    void Note(const std::string& what)
    {
        recorder.Note("driver " + std::to_string(number) + " " + what);
    }

    const int number;
    CDriverPlan& plan;
    CSessionRecorder& recorder;
    int polls = 0;
};

// The registry's part for the tests: one scripted driver per connect, the last one owned.
class CScriptedDriverFactory final : public IDriverFactory
{
public:
    static constexpr const char* kUnknownModel = "No Such Router";

    CScriptedDriverFactory(CDriverPlan& plan, CSessionRecorder& recorder)
        : plan(plan), recorder(recorder)
    {
    }

    CRouterDriver* CreateDriver(const std::string& modelName) override
    {
        lastDriver.reset(); // at most one driver lives at a time, as in the registry
        if (modelName == kUnknownModel)
            throw CResourceException("unknown model");
        lastDriver = std::make_unique<CScriptedDriver>(++created, plan, recorder);
        return lastDriver.get();
    }
    void GetModelNames(std::vector<std::string>& names) override { names = {"Scripted"}; }

private:
    CDriverPlan& plan;
    CSessionRecorder& recorder;
    int created = 0;
    std::unique_ptr<CScriptedDriver> lastDriver;
};
