// The main window hidden in the tray sets no value label and formats only the tip's texts; the
// tip and the copies stay current, and its showing brings every value up to date.
#include "tests/ui/windows/MainDialogFixture.h"
#include "ui/windows/ValuePanel.h"

namespace main_dialog_test {

namespace {

QString TipOf(const CRouterInfo& info)
{
    return QString::fromStdString("Corvalink\r\n\r\nReceived: " + info.FormatBytesDown() +
                                  "\r\nSent: " + info.FormatBytesUp());
}

} // namespace

TEST_F(MainDialogTest, AWindowHiddenInTheTraySetsNoLabelAndShowsEveryTextWhenItComesBack)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        const CRouterInfo first = Readings();
        Deliver(w, [&] { w.Session().OnReadings(first); });
        ASSERT_EQ(LabelTexts(), Expected(first, 0));

        w.showMinimized();
        ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
        const QString mark = QStringLiteral("mark");
        MarkLabels(mark);
        const CRouterInfo later = LaterReadings();
        Deliver(w, [&] { w.Session().OnReadings(later); });
        EXPECT_EQ(LabelTexts(), std::vector<QString>(std::size(kValueLabels), mark));
        // The tip is the later readings'.
        EXPECT_EQ(host.current.tip, TipOf(later));
        EXPECT_EQ(w.GetDisplayTexts().dataDownText, later.FormatBytesDown());

        w.OnCommand(ID_TRAY_SHOW);
        ASSERT_TRUE(w.isVisible());
        const std::vector<QString> expected = Expected(later, 0);
        const std::vector<QString> before = Expected(first, 0);
        std::vector<QString> shown = LabelTexts();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // A label whose text the later readings left as it was keeps what it holds.
            if (expected[i] == before[i])
                shown[i] = expected[i];
        }
        EXPECT_EQ(shown, expected);
        const SDisplayTexts texts = w.GetDisplayTexts();
        EXPECT_EQ(texts.uptimeText, later.FormatUptime());
        EXPECT_EQ(texts.durationText, later.FormatConnectionDuration(false));

        // Drawn as the labels hold them once the window is painted.
        auto* uptime = static_cast<CClickableLabel*>(w.ValueLabel(IDC_UPTIME_VALUE));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(WaitFor([&] {
            return w.ValuePanel(IDC_UPTIME_VALUE)->DrawnText(*uptime) ==
                   QString::fromStdString(later.FormatUptime());
        }));
        w.OnCommand(ID_FILE_EXIT);
    });
}

// Copy All from the tray menu copies the readings that came while the window was hidden.
TEST_F(MainDialogTest, CopyAllOfAHiddenWindowCopiesTheLatestReadings)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        Deliver(w, [&] { w.Session().OnReadings(Readings()); });
        w.showMinimized();
        ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }));
        const CRouterInfo later = LaterReadings();
        Deliver(w, [&] { w.Session().OnReadings(later); });

        w.OnCommand(ID_EDIT_COPY_ALL);
        const std::string hidden = clipboard.text;
        EXPECT_NE(hidden.find(later.FormatUptime()), std::string::npos) << hidden;
        EXPECT_NE(hidden.find(later.FormatConnectionDuration(false)), std::string::npos);

        w.OnCommand(ID_TRAY_SHOW);
        ASSERT_TRUE(w.isVisible());
        w.OnCommand(ID_EDIT_COPY_ALL);
        EXPECT_EQ(clipboard.text, hidden);
        EXPECT_EQ(LabelTexts(), Expected(later, 0));
        w.OnCommand(ID_FILE_EXIT);
    });
}

// Started at log-on hidden in the tray: the labels keep their placeholders until the window is
// brought up, the tip follows every reading.
TEST_F(MainDialogTest, AWindowStartedInTheTrayShowsItsReadingsWhenBroughtUp)
{
    MakeWindowAtSilentRouter(SFileSettings(), QStringLiteral("/AutoLoad"));
    Run([&](CMainDialog& w) {
        QTest::qWait(20);
        ASSERT_FALSE(w.isVisible());
        const CRouterInfo info = Readings();
        Deliver(w, [&] { w.Session().OnReadings(info); });
        EXPECT_EQ(host.current.tip, TipOf(info));
        EXPECT_EQ(LabelTexts(), std::vector<QString>(std::size(kValueLabels),
                                                     QString::fromStdString(kPlaceholder)));

        ASSERT_TRUE(host.Click(mouse::LeftButtonUp));
        ASSERT_TRUE(WaitFor([&] { return w.isVisible(); }));
        EXPECT_EQ(LabelTexts(), Expected(info, 0));
        w.OnCommand(ID_FILE_EXIT);
        routerPause.Release();
    });
}

} // namespace main_dialog_test
