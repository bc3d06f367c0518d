// One monitor per program folder: the lock, the hand-over of a later start's arguments, and
// what a killed monitor leaves behind.
#include "ui/app/SingleInstance.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using ERole = CSingleInstance::ERole;

class SingleInstanceTest : public ::testing::Test
{
protected:
    QString Runtime() const { return QString::fromStdString(runtime.Path()); }

    // A later start runs on a thread of its own: the running monitor answers from this one's
    // event loop, as two processes would.
    std::future<ERole> StartLater(const QString& programFolder, const QStringList& arguments,
                                  int handOverMs = CSingleInstance::kHandOverMs)
    {
        return std::async(std::launch::async, [=, this] {
            CSingleInstance later(Runtime(), programFolder);
            return later.Claim(arguments, handOverMs);
        });
    }

    static ERole Await(std::future<ERole>& role)
    {
        while (role.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return role.get();
    }

    CTempDir runtime;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsArgumentsToTheRunningMonitor)
{
    CSingleInstance first(Runtime(), QStringLiteral("/opt/corvalink"));
    QSignalSpy activations(&first, &CSingleInstance::ActivationRequested);
    ASSERT_EQ(first.Claim({QStringLiteral("corvalink")}), ERole::Primary);

    for (const QStringList& arguments :
         {QStringList{QStringLiteral("corvalink")},
          QStringList{QStringLiteral("corvalink"), QStringLiteral("/AutoLoad")}}) {
        auto later = StartLater(QStringLiteral("/opt/corvalink"), arguments);
        EXPECT_EQ(Await(later), ERole::HandedOver);
        ASSERT_FALSE(activations.isEmpty());
        EXPECT_EQ(activations.takeFirst().at(0).toStringList(), arguments);
    }
}

// A Wayland desktop lets the running monitor raise its window only with the token that the
// later start was given; a start without one hands over none.
TEST_F(SingleInstanceTest, ALaterStartHandsOverItsActivationToken)
{
    CSingleInstance first(Runtime(), QStringLiteral("/opt/corvalink"));
    QSignalSpy activations(&first, &CSingleInstance::ActivationRequested);
    QString checked;
    first.SetHandOverCheck([&](const QStringList&, const QString& token) {
        checked = token;
        return true;
    });
    ASSERT_EQ(first.Claim({QStringLiteral("corvalink")}), ERole::Primary);

    for (const QString& token : {QStringLiteral("weston-token-1234"), QString()}) {
        auto later = std::async(std::launch::async, [&] {
            CSingleInstance start(Runtime(), QStringLiteral("/opt/corvalink"));
            start.SetActivationToken(token);
            return start.Claim({QStringLiteral("corvalink")});
        });
        EXPECT_EQ(Await(later), ERole::HandedOver);
        ASSERT_FALSE(activations.isEmpty());
        EXPECT_EQ(activations.takeFirst().at(1).toString(), token);
        EXPECT_EQ(checked, token);
    }
}

TEST_F(SingleInstanceTest, AnEndingMonitorTurnsALaterStartAwayUntilItHasGone)
{
    auto first = std::make_unique<CSingleInstance>(Runtime(), QStringLiteral("/opt/corvalink"));
    int turnedAway = 0;
    first->SetHandOverCheck([&](const QStringList&, const QString&) {
        ++turnedAway;
        return false;
    });
    ASSERT_EQ(first->Claim({}), ERole::Primary);

    auto later = StartLater(QStringLiteral("/opt/corvalink"), {QStringLiteral("corvalink")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return turnedAway > 0; }));
    EXPECT_NE(later.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    // The ending monitor is gone: the later start runs the monitor itself.
    first.reset();
    EXPECT_EQ(Await(later), ERole::Primary);
}

TEST_F(SingleInstanceTest, CopiesInOtherFoldersRunSideBySide)
{
    CSingleInstance first(Runtime(), QStringLiteral("/opt/corvalink"));
    ASSERT_EQ(first.Claim({}), ERole::Primary);
    auto other = StartLater(QStringLiteral("/home/user/corvalink"), {});
    EXPECT_EQ(Await(other), ERole::Primary);
}

// What a killed monitor leaves: a socket file that nobody listens on (the kernel let go of the
// lock with the process).
void PlantDeadSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST_F(SingleInstanceTest, AKilledMonitorsSocketIsTakenOver)
{
    CSingleInstance next(Runtime(), QStringLiteral("/opt/corvalink"));
    PlantDeadSocket(next.SocketPath().toStdString());
    QSignalSpy activations(&next, &CSingleInstance::ActivationRequested);
    ASSERT_EQ(next.Claim({}), ERole::Primary);
    auto later = StartLater(QStringLiteral("/opt/corvalink"), {QStringLiteral("corvalink")});
    EXPECT_EQ(Await(later), ERole::HandedOver);
    EXPECT_EQ(activations.size(), 1);
}

TEST_F(SingleInstanceTest, AMonitorThatNeverAnswersLeavesTheLaterStartToRun)
{
    // Holds the lock but never listens: hung, or still starting for longer than the wait.
    const CSingleInstance names(Runtime(), QStringLiteral("/opt/corvalink"));
    CInstanceLock held;
    ASSERT_EQ(held.TryAcquire(names.LockPath().toStdString()), CInstanceLock::EResult::Acquired);

    auto later = StartLater(QStringLiteral("/opt/corvalink"), {}, 300);
    EXPECT_EQ(Await(later), ERole::Primary);
}

TEST_F(SingleInstanceTest, ALinkOrAFifoAtTheLockFileIsNeverOpenedThrough)
{
    const std::string victim = runtime.File("victim");
    CTempDir::WriteFile(victim, "keep");
    const CSingleInstance names(Runtime(), QStringLiteral("/opt/corvalink"));
    const std::string lockPath = names.LockPath().toStdString();

    ASSERT_EQ(::symlink(victim.c_str(), lockPath.c_str()), 0);
    CInstanceLock throughLink;
    EXPECT_EQ(throughLink.TryAcquire(lockPath), CInstanceLock::EResult::Failed);
    EXPECT_EQ(CTempDir::ReadFile(victim), "keep");

    ASSERT_EQ(::unlink(lockPath.c_str()), 0);
    ASSERT_EQ(::mkfifo(lockPath.c_str(), 0600), 0);
    CInstanceLock throughFifo; // would block for good in a plain open
    EXPECT_EQ(throughFifo.TryAcquire(lockPath), CInstanceLock::EResult::Failed);
}

} // namespace
