#pragma once

#include "core/DriverFactory.h"
#include "core/RouterSocket.h"
#include "core/RouterThread.h"
#include "settings/Settings.h"
#include "tests/support/SessionRecorder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <string>

// A socket that returns from Connect only once the router's first bytes are there, so that the
// banner read sees what a router sends at connect (on loopback the client is otherwise faster).
class CBannerFirstSocket : public CRouterSocket
{
public:
    bool Connect(const std::string& host, unsigned short port) override
    {
        if (!CRouterSocket::Connect(host, port))
            return false;
        pollfd watched{Descriptor(), POLLIN, 0};
        poll(&watched, 1, 5000);
        return true;
    }
};

// One session thread bound to a recorder that plays the main window, with settings in a
// temporary folder. The main window's answer to a failure (quit with the same code) is the
// test's to give, so that each step can be checked.
class CSessionFixture : public ::testing::Test
{
public:
    static constexpr unsigned kShortRestartWaitMs = 200;

    void TearDown() override
    {
        if (thread == nullptr)
            return;
        // The thread object may be used only until it has reported its end.
        bool reported = false;
        for (const auto& entry : recorder.Log())
            reported = reported || entry.rfind("ended ", 0) == 0;
        if (!reported)
            thread->PostQuit(CRouterThread::ExitClosed);
        EXPECT_TRUE(end->WaitFor(10000)) << "the session thread did not end";
    }

    void Configure(const std::string& address, const std::string& model,
                   const std::string& username = "admin", const std::string& password = "secret",
                   int timerInterval = 10)
    {
        settings.Update({.autoLoad = 0,
                         .timerInterval = timerInterval,
                         .address = address,
                         .model = model,
                         .password = password,
                         .username = username});
    }

    static std::string Loopback(unsigned short port) { return "127.0.0.1:" + std::to_string(port); }

    // Starts the thread the way the main window does, without posting the connect yet.
    void StartThread(IDriverFactory& factory)
    {
        thread = CRouterThread::Start();
        ASSERT_NE(thread, nullptr);
        end = thread->GetEndSignal();
        thread->Bind(&factory, &recorder, &settings, &recorder);
        thread->SetRestartWait(kShortRestartWaitMs);
        if (bannerFirst)
            thread->SetSocketMaker([] { return new CBannerFirstSocket(); });
    }

    void Connect(IDriverFactory& factory)
    {
        StartThread(factory);
        ASSERT_TRUE(thread->PostConnect());
    }

    // The main window's answer to OnFailure, then the thread's end.
    void AnswerFailure(int exitCode)
    {
        ASSERT_TRUE(recorder.WaitFor("failure " + std::to_string(exitCode)))
            << testing::PrintToString(recorder.Log());
        Quit(exitCode);
    }

    void Quit(int exitCode)
    {
        ASSERT_TRUE(thread->PostQuit(exitCode));
        ASSERT_TRUE(end->WaitFor(10000));
        EXPECT_EQ(end->Wait(), exitCode);
    }

    CTempDir folder;
    CSettings settings{folder.Path()};
    CSessionRecorder recorder;
    CRouterThread* thread = nullptr;
    std::shared_ptr<const CRouterThread::CEndSignal> end;
    bool bannerFirst = false;
};
