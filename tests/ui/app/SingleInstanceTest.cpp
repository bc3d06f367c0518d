// One monitor per program folder: the lock, the hand-over of a later start's arguments, and
// what a killed monitor leaves behind.
#include "ui/app/SingleInstance.h"

#include "platform/LocalSocket.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
        return StartLaterIn(Runtime(), programFolder, arguments, handOverMs);
    }

    static std::future<ERole> StartLaterIn(const QString& runtimeFolder,
                                           const QString& programFolder,
                                           const QStringList& arguments,
                                           int handOverMs = CSingleInstance::kHandOverMs)
    {
        return std::async(std::launch::async, [=] {
            CSingleInstance later(runtimeFolder, programFolder);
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

// Someone else's listener at the monitor's socket path: it takes every hand-over and answers
// as a running monitor would, so a start that trusts it ends without a window.
class CForeignListener
{
public:
    explicit CForeignListener(const std::string& path)
    {
        EXPECT_TRUE(listener.Listen(path)) << path << ": " << std::strerror(errno);
        thread = std::thread([this] { Serve(); });
    }
    ~CForeignListener()
    {
        stop = true;
        thread.join();
    }
    CForeignListener(const CForeignListener&) = delete;
    CForeignListener& operator=(const CForeignListener&) = delete;

    int Connections() const { return connections; }

private:
    void Serve()
    {
        while (!stop) {
            pollfd waiting{listener.Descriptor(), POLLIN, 0};
            if (::poll(&waiting, 1, 10) <= 0)
                continue;
            CLocalSocket peer = listener.Accept();
            if (!peer.IsOpen())
                continue;
            ++connections;
            const char answer = 'K';
            peer.SendAll(&answer, 1, 100);
        }
    }

    CLocalListener listener;
    std::atomic<bool> stop = false;
    std::atomic<int> connections = 0;
    std::thread thread;
};

TEST_F(SingleInstanceTest, ARuntimeFolderOthersCouldReachIsNeverHandedOverTo)
{
    struct Case
    {
        const char* name;
        std::string folder;
        mode_t mode;
        bool ownedByAnother;
    };
    const std::string realFolder = runtime.File("private");
    ASSERT_EQ(::mkdir(realFolder.c_str(), 0700), 0);
    const Case cases[] = {
        {"readable by all", runtime.File("shared"), 0755, false},
        {"writable by the group", runtime.File("group"), 0770, false},
        {"owned by another user", runtime.File("foreign"), 0700, true},
        {"a link to a private folder", runtime.File("link"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode == 0) {
            ASSERT_EQ(::symlink(realFolder.c_str(), c.folder.c_str()), 0);
        } else {
            ASSERT_EQ(::mkdir(c.folder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(c.folder.c_str(), c.mode), 0);
        }
        if (c.ownedByAnother) {
            if (::geteuid() != 0) {
                std::printf("skipped: only root can give a folder to another user\n");
                continue;
            }
            constexpr uid_t kNobody = 65534;
            ASSERT_EQ(::chown(c.folder.c_str(), kNobody, kNobody), 0);
        }
        const QString folder = QString::fromStdString(c.folder);
        const CSingleInstance names(folder, QStringLiteral("/opt/corvalink"));
        // The lock is held and someone listens: a start that trusted the folder would hand over.
        CInstanceLock held;
        ASSERT_EQ(held.TryAcquire(names.LockPath().toStdString()),
                  CInstanceLock::EResult::Acquired);
        CForeignListener foreign(names.SocketPath().toStdString());

        testing::internal::CaptureStderr();
        auto later = StartLaterIn(folder, QStringLiteral("/opt/corvalink"),
                                  {QStringLiteral("corvalink"), QStringLiteral("/AutoLoad")});
        const ERole role = Await(later);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(role, ERole::Primary);
        EXPECT_EQ(foreign.Connections(), 0);
        EXPECT_NE(said.find(c.folder), std::string::npos) << said;
        EXPECT_NE(said.find("0700"), std::string::npos) << said;
    }
    // No folder at all (Qt found no runtime folder it could use): nothing is made in the
    // working folder, and the start runs alone.
    testing::internal::CaptureStderr();
    CSingleInstance nowhere(QString(), QStringLiteral("/opt/corvalink"));
    EXPECT_EQ(nowhere.Claim({}), ERole::Primary);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("0700"), std::string::npos);
    EXPECT_FALSE(CTempDir::Exists(nowhere.LockPath().toStdString()));
    EXPECT_FALSE(CTempDir::Exists(nowhere.SocketPath().toStdString()));
}

// Whether the monitor has closed the connection (it never writes to a silent peer).
bool ClosedByMonitor(CLocalSocket& peer)
{
    char byte = 0;
    std::size_t count = 0;
    return peer.Receive(&byte, 1, count) == CLocalSocket::EReceiveResult::Closed;
}

std::vector<CLocalSocket> ConnectSilentPeers(const QString& path, std::size_t count)
{
    std::vector<CLocalSocket> silent(count);
    for (CLocalSocket& peer : silent)
        EXPECT_TRUE(peer.Connect(path.toStdString(), 1000)) << std::strerror(errno);
    return silent;
}

std::size_t CountClosed(std::vector<CLocalSocket>& peers)
{
    std::size_t closed = 0;
    for (CLocalSocket& peer : peers)
        closed += ClosedByMonitor(peer) ? 1 : 0;
    return closed;
}

TEST_F(SingleInstanceTest, NoMoreThanAFewLaterStartsAreHeldAtOnce)
{
    constexpr int kLongerThanTheTest = 600'000;
    CSingleInstance first(Runtime(), QStringLiteral("/opt/corvalink"), nullptr, kLongerThanTheTest);
    ASSERT_EQ(first.Claim({}), ERole::Primary);
    constexpr std::size_t kBeyond = 5;
    std::vector<CLocalSocket> silent =
        ConnectSilentPeers(first.SocketPath(), CSingleInstance::kMaxPeers + kBeyond);
    // Those beyond the cap are closed as they come; the others are held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountClosed(silent) == kBeyond; }));
    EXPECT_EQ(first.PeerCount(), CSingleInstance::kMaxPeers);
    for (std::size_t i = 0; i < CSingleInstance::kMaxPeers; ++i)
        EXPECT_FALSE(ClosedByMonitor(silent[i])) << i;
}

TEST_F(SingleInstanceTest, SilentLaterStartsAreClosedAndARealOneGetsThrough)
{
    constexpr int kShortTimeoutMs = 100;
    CSingleInstance first(Runtime(), QStringLiteral("/opt/corvalink"), nullptr, kShortTimeoutMs);
    QSignalSpy activations(&first, &CSingleInstance::ActivationRequested);
    ASSERT_EQ(first.Claim({}), ERole::Primary);
    std::vector<CLocalSocket> silent =
        ConnectSilentPeers(first.SocketPath(), CSingleInstance::kMaxPeers - 1);
    // One that starts a message and never ends it is as silent as the others.
    std::vector<CLocalSocket> cutShort = ConnectSilentPeers(first.SocketPath(), 1);
    ASSERT_TRUE(cutShort[0].SendAll("\0\0", 2, 1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.PeerCount() == CSingleInstance::kMaxPeers; }));

    // A real start waits out the silent ones and hands over.
    auto later = StartLater(QStringLiteral("/opt/corvalink"), {QStringLiteral("corvalink")});
    EXPECT_EQ(Await(later), ERole::HandedOver);
    EXPECT_EQ(activations.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountClosed(silent) == silent.size(); }));
    EXPECT_TRUE(ClosedByMonitor(cutShort[0]));
    EXPECT_EQ(first.PeerCount(), 0u);
}

} // namespace
