// The hand-over's local socket: a file that only this user can reach, removed only while it is
// still this listener's own.
#include "platform/LocalSocket.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

TEST(LocalSocketTest, AListenersFileIsTheOwnersAloneAndGoesWithIt)
{
    CTempDir folder;
    const std::string path = folder.File("monitor.socket");
    {
        CLocalListener listener;
        ASSERT_TRUE(listener.Listen(path));
        EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
        EXPECT_EQ(ModeOf(path) & 0777, 0600u);

        CLocalSocket client;
        ASSERT_TRUE(client.Connect(path, 1000));
        CLocalSocket accepted = listener.Accept();
        ASSERT_TRUE(accepted.IsOpen());
        EXPECT_TRUE(accepted.PeerIsThisUser());
        EXPECT_TRUE(client.PeerIsThisUser());
        ASSERT_TRUE(client.SendAll("hello", 5, 1000));
        ASSERT_TRUE(accepted.WaitReadable(1000));
        char text[8] = {};
        std::size_t count = 0;
        EXPECT_EQ(accepted.Receive(text, sizeof text, count), CLocalSocket::EReceiveResult::Data);
        EXPECT_EQ(std::string(text, count), "hello");
        client.Close();
        ASSERT_TRUE(accepted.WaitReadable(1000));
        EXPECT_EQ(accepted.Receive(text, sizeof text, count), CLocalSocket::EReceiveResult::Closed);
        EXPECT_FALSE(listener.Accept().IsOpen()); // nothing else waits
    }
    EXPECT_FALSE(CTempDir::Exists(path));

    // Nobody listens any more: a connect fails at once, not at its deadline.
    CLocalSocket late;
    EXPECT_FALSE(late.Connect(path, 60'000));
    EXPECT_EQ(errno, ENOENT);
}

TEST(LocalSocketTest, ALaterListenerOfTheSameNameKeepsItsFile)
{
    CTempDir folder;
    const std::string path = folder.File("monitor.socket");
    auto killed = std::make_unique<CLocalListener>();
    ASSERT_TRUE(killed->Listen(path));
    CLocalListener next; // takes the name over, as a monitor does after a killed one
    ASSERT_TRUE(next.Listen(path));
    killed.reset();
    EXPECT_TRUE(CTempDir::Exists(path));
    CLocalSocket client;
    EXPECT_TRUE(client.Connect(path, 1000));
}

TEST(LocalSocketTest, OnlyAFileOtherThanASocketStopsAListener)
{
    CTempDir folder;
    const std::string path = folder.File("monitor.socket");
    CTempDir::WriteFile(path, "keep");
    CLocalListener listener;
    EXPECT_FALSE(listener.Listen(path));
    EXPECT_EQ(CTempDir::ReadFile(path), "keep");
    EXPECT_FALSE(listener.Listen(folder.File(std::string(200, 'n'))));
    EXPECT_EQ(errno, ENAMETOOLONG);
}

} // namespace
