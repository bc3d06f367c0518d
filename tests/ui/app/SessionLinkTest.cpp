// The main window's side of the session thread, over a plain receiver: what the thread reports
// arrives on the UI thread as window messages, in order, with the readings as the receiver's
// own copies; the session runner on the window's timers. (The timer requests are tested through
// the main window.)
#include "ui/app/SessionLink.h"

#include "core/RouterInfo.h"
#include "core/RouterModels.h"
#include "settings/Settings.h"
#include "tests/support/TempDir.h"
#include "ui/app/QtTimerHost.h"
#include "ui/app/SessionEvent.h"
#include "ui/app/WindowMessage.h"
#include "watch/RetrySchedule.h"
#include "watch/SessionRunner.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Keeps every session event it is sent, taking the readings copies it is handed.
class CEventReceiver : public QObject
{
public:
    struct SEvent
    {
        int code;
        int payload; // the exit code
        std::shared_ptr<CRouterInfo> readings;
    };

    bool event(QEvent* event) override
    {
        if (event->type() != CWindowMessageEvent::EventType())
            return QObject::event(event);
        EXPECT_EQ(static_cast<CWindowMessageEvent*>(event)->Message(), WM_SESSION_EVENT);
        auto* sessionEvent = dynamic_cast<CSessionEvent*>(event);
        EXPECT_NE(sessionEvent, nullptr);
        if (!sessionEvent)
            return true;
        events.push_back(
            {sessionEvent->Code(), sessionEvent->ExitCode(), sessionEvent->TakeReadings()});
        return true;
    }

    std::vector<SEvent> events;
};

// A session that ends is never tried again; a poll tick is not looked at.
class CNoRetries final : public IRetrySchedule, public CSessionRunner::IHost
{
public:
    void OnSessionWorked(const CRouterInfo&) override {}
    bool OnSessionEnded(int) override { return false; }
    void OnPollTick(bool) override {}
};

class SessionLinkTest : public ::testing::Test
{
protected:
    CTempDir folder;
    CSettings settings{folder.Path()};
    CRouterModels models;
    CEventReceiver window;
    CQtTimerHost timers;
    CNoRetries noRetries;
    CSessionLink link{window, runner};
    CSessionRunner runner{{models, settings, link, link}, timers, noRetries, noRetries};
};

TEST_F(SessionLinkTest, EventsFromTheThreadArriveInOrderWithCopiesOfTheReadings)
{
    CRouterInfo info;
    info.UpdateOnline(100, 100, "512", "256", "1048576", "524288", "10.0.0.1", "5", "7", 3600);
    // The join ends the sender before anything is delivered, so the events wait in the window's
    // queue. Changing the address between the two posts shows that each post takes its copy at the
    // time of the call.
    std::thread([&] {
        link.OnSessionCleared();
        link.OnReadings(info);
        info.ipAddress = "changed after the post";
        link.OnHistoryEvent(info);
        link.OnFailure(7);
        link.OnThreadEnded(3);
    }).join();
    // No event loop runs here, so the queue is emptied by hand, on the test's own thread.
    QCoreApplication::sendPostedEvents(&window);

    ASSERT_EQ(window.events.size(), 5u);
    const int codes[] = {ISessionEvents::CodeSessionCleared, ISessionEvents::CodeReadings,
                         ISessionEvents::CodeHistoryEvent, ISessionEvents::CodeFailure,
                         ISessionEvents::CodeThreadEnded};
    for (std::size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(window.events[i].code, codes[i]) << i;
    ASSERT_TRUE(window.events[1].readings);
    EXPECT_EQ(window.events[1].readings->ipAddress, "10.0.0.1");
    EXPECT_EQ(window.events[1].readings->bytesDown, 1048576);
    ASSERT_TRUE(window.events[2].readings);
    EXPECT_EQ(window.events[2].readings->ipAddress, "changed after the post");
    EXPECT_NE(window.events[1].readings.get(), window.events[2].readings.get());
    EXPECT_EQ(window.events[3].payload, 7);
    EXPECT_EQ(window.events[4].payload, 3);
}

TEST_F(SessionLinkTest, WithoutAThreadCommandsSucceedAndQuitDoesNothing)
{
    EXPECT_FALSE(runner.HasThread());
    EXPECT_TRUE(runner.Post(&CRouterThread::PostUpdate));
    EXPECT_FALSE(runner.TryQuit(CRouterThread::ExitDisconnected));
    runner.Quit(CRouterThread::ExitClosed);
    runner.WaitForEndedThreads();
    EXPECT_FALSE(runner.HasThread());
}

} // namespace
