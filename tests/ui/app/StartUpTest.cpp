// The program's start-up inside the invisible owner window: splash, main window, the retry
// question after a failed start, and the end, on real widgets (offscreen).

#include "resources/Menus.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/FakeClipboard.h"
#include "tests/support/ui/FakeTrayHost.h"
#include "ui/app/HiddenDialog.h"
#include "ui/windows/AboutDialog.h"
#include "ui/windows/MainDialog.h"
#include "ui/windows/MessageBoxes.h"
#include "ui/windows/SettingsDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace dialogs;

namespace {

constexpr int kWaitMs = 10000;
constexpr int kSplashMs = 20;

QString RetryQuestion()
{
    return QString::fromLocal8Bit(CStringTable::Get(strings::IDS_QUESTION_LOAD_RETRY));
}

class StartUpTest : public ::testing::Test
{
protected:
    StartUpTest()
    {
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        CAboutDialog::SetSplashTime(kSplashMs);
        // Watch what is open whenever the event loop runs.
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [this] { Look(); });
        watch.start();
    }
    ~StartUpTest() override { CAboutDialog::SetSplashTime(0); }

    // A complete settings file whose sessions fail at once: nothing listens at the address.
    void WriteSettings(const std::string& address = "127.0.0.1:1")
    {
        CSettings file(home.Path());
        file.Update({.autoLoad = 0,
                     .address = address,
                     .model = "SAR703",
                     .password = "secret",
                     .username = "admin",
                     .notifications = 0, // the program with the extras off
                     .autoReconnect = 0});
        ASSERT_TRUE(file.Save());
    }

    // Every main window of the run plays `script` once its run has started.
    void PlayInEachMainWindow(std::function<void(CMainDialog&, int)> script)
    {
        owner.SetMainWindowSetup([this, script](CMainDialog& window) {
            window.SetArgumentText(QString());
            window.SetClipboard(&clipboard);
            const int number = ++mainWindows;
            QTimer::singleShot(0, &window, [&window, script, number] { script(window, number); });
        });
    }

    // The ordinary end of a main window: wait for its failed session, then Exit.
    static void ExitWhenIdle(CMainDialog& window)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !window.HasSessionThread() && !window.IsDisconnectPending(); }, kWaitMs));
        window.OnCommand(menus::ID_FILE_EXIT);
    }

    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* about = qobject_cast<CAboutDialog*>(modal)) {
            if (about->IsSplash() && (seen.empty() || seen.back() != "splash"))
                seen.push_back("splash");
        }
        if (CMainDialog* window = owner.MainWindow()) {
            if (window->isVisible() && (seen.empty() || seen.back() != "main"))
                seen.push_back("main");
        }
    }

    CTempDir home;
    CTempDir config;
    CFakeTrayHost host;
    CFakeClipboard clipboard;
    CMessageBoxes::CScopedRecorder boxes;
    CHiddenDialog owner{home.Path(), host};
    QTimer watch;
    std::vector<std::string> seen;
    int mainWindows = 0;
};

TEST_F(StartUpTest, TheSplashComesFirstThenTheMainWindowAndTheEndNeedsNoQuestion)
{
    WriteSettings();
    PlayInEachMainWindow([this](CMainDialog& window, int) {
        // The three shared objects live while the main window runs, the tray icon in the tray.
        EXPECT_NE(owner.Settings(), nullptr);
        EXPECT_TRUE(host.shown);
        ExitWhenIdle(window);
    });
    EXPECT_EQ(owner.exec(), ResultOk);
    EXPECT_EQ(seen, (std::vector<std::string>{"splash", "main"}));
    EXPECT_EQ(mainWindows, 1);
    // The failed session's message, and no question.
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(owner.isVisible());
    // The shared objects are gone, and the icon left with the main window.
    EXPECT_EQ(owner.Settings(), nullptr);
    EXPECT_EQ(owner.Tray(), nullptr);
    EXPECT_FALSE(host.shown);
    EXPECT_EQ(owner.windowTitle(), QStringLiteral("Corvalink: Hidden Dialog"));
}

TEST_F(StartUpTest, AFailedMainWindowIsOfferedAgainOnTheSameSettingsRecord)
{
    WriteSettings("127.0.0.1:1");
    // The first main window cannot load its accelerators.
    auto missing = std::make_unique<menus::CScopedMissing>(menus::IDR_ACCELERATORS);
    boxes.answers = {CMessageBoxes::AnswerYes};
    boxes.onShown = [&](const CMessageBoxes::SMessageBox& box) {
        if (box.text == RetryQuestion()) {
            missing.reset();
            // The retry loads the file again.
            WriteSettings("127.0.0.1:2");
        }
    };
    std::string addressOfSecond;
    PlayInEachMainWindow([&](CMainDialog& window, int number) {
        EXPECT_EQ(number, 2) << "the failed window never runs";
        addressOfSecond = owner.Settings()->GetAddress();
        ExitWhenIdle(window);
    });
    EXPECT_EQ(owner.exec(), ResultOk);
    EXPECT_EQ(mainWindows, 2);
    EXPECT_EQ(addressOfSecond, "127.0.0.1:2");
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.front().text, RetryQuestion());
    EXPECT_EQ(boxes.shown.front().buttons, CMessageBoxes::EButtons::YesNo);
    // One question only: the second window ended normally.
    int questions = 0;
    for (const QString& text : boxes.Texts())
        questions += text == RetryQuestion();
    EXPECT_EQ(questions, 1);
}

TEST_F(StartUpTest, NoToTheQuestionEndsTheProgram)
{
    WriteSettings();
    menus::CScopedMissing missing(menus::IDR_ACCELERATORS);
    boxes.defaultAnswer = CMessageBoxes::AnswerNo;
    PlayInEachMainWindow([](CMainDialog&, int) { ADD_FAILURE() << "a failed window ran"; });
    EXPECT_EQ(owner.exec(), ResultOk);
    EXPECT_EQ(mainWindows, 1);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{RetryQuestion()});
    EXPECT_EQ(owner.Settings(), nullptr);
}

TEST_F(StartUpTest, ACancelledFirstRunEndsWithoutAQuestion)
{
    PlayInEachMainWindow([](CMainDialog&, int) {
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            if (auto* dialog = qobject_cast<CSettingsDialog*>(QApplication::activeModalWidget())) {
                poll->deleteLater();
                poll->stop();
                QTest::mouseClick(dialog->Controls().Control(IDC_CANCEL), Qt::LeftButton);
            }
        });
        poll->start();
    });
    EXPECT_EQ(owner.exec(), ResultOk);
    EXPECT_EQ(mainWindows, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(StartUpTest, ALaterStartDuringTheSplashShowsTheWindowOfALogOnStart)
{
    WriteSettings();
    CAboutDialog::SetSplashTime(200);
    bool shown = false;
    owner.SetMainWindowSetup([&](CMainDialog& window) {
        // Started at log-on with the icon in the tray: it would stay hidden.
        window.SetArgumentText(QStringLiteral("/AutoLoad"));
        window.SetClipboard(&clipboard);
        QTimer::singleShot(0, &window, [&] {
            shown = window.isVisible();
            ExitWhenIdle(window);
        });
    });
    QTimer::singleShot(50, [this] { EXPECT_TRUE(owner.Activate()); });
    EXPECT_EQ(owner.exec(), ResultOk);
    EXPECT_TRUE(shown);
    // The program has ended: nothing takes a later start any more.
    EXPECT_FALSE(owner.Activate());
}

TEST_F(StartUpTest, TheDesktopSessionEndingDuringTheSplashRunsNoMainWindow)
{
    WriteSettings();
    CAboutDialog::SetSplashTime(60000);
    PlayInEachMainWindow([](CMainDialog&, int) { ADD_FAILURE() << "a main window ran"; });
    QTimer::singleShot(50, [this] { owner.EndSession(); });
    EXPECT_EQ(owner.exec(), ResultOk);
    EXPECT_EQ(seen, std::vector<std::string>{"splash"});
    EXPECT_EQ(mainWindows, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(owner.Settings(), nullptr);
}

TEST_F(StartUpTest, TheDesktopSessionEndingAfterAFailedStartAsksNothing)
{
    WriteSettings();
    menus::CScopedMissing missing(menus::IDR_ACCELERATORS);
    boxes.defaultAnswer = CMessageBoxes::AnswerYes;
    owner.SetMainWindowSetup([this](CMainDialog&) {
        ++mainWindows;
        owner.EndSession();
    });
    EXPECT_EQ(owner.exec(), ResultOk);
    EXPECT_EQ(mainWindows, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(StartUpTest, TheDesktopSessionEndingWhileTheMainWindowRunsEndsItInOrder)
{
    WriteSettings();
    PlayInEachMainWindow([this](CMainDialog& window, int) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.HasSessionThread(); }, kWaitMs));
        owner.EndSession();
        EXPECT_TRUE(window.IsEndingSession());
    });
    EXPECT_EQ(owner.exec(), ResultOk);
    EXPECT_EQ(mainWindows, 1);
    EXPECT_TRUE(owner.IsEndingSession());
}

} // namespace
