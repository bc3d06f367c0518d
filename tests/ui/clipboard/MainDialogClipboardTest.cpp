// The main window's copies to the clipboard.
#include "tests/ui/windows/MainDialogFixture.h"

namespace main_dialog_test {

// ---- Clipboard

TEST_F(MainDialogTest, CopyAllRightAfterTheStartCopiesThePlaceholders)
{
    // Default-constructed settings go to disk before the window is made, so what is copied depends
    // on this test alone.
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        w.OnCommand(ID_EDIT_COPY_ALL);
        w.OnCommand(ID_FILE_EXIT);
    });
    // No reading has arrived yet, so each value is still the placeholder; rates and totals show it
    // once per direction.
    const std::string p = kPlaceholder;
    const std::string pair = p + " Downstream, " + p + " Upstream";
    // The whole text is compared, so spacing counts: lines end in CR LF, a tab follows each
    // caption, and the last Duration takes two tabs.
    const std::string expected =
        "Corvalink\r\n=========\r\n\r\n"
        "System Information:\r\n\r\n - Uptime:\t" +
        p +
        "\r\n\r\n"
        "Connection Information:\r\n\r\n - Status:\t" +
        p + "\r\n - Address:\t" + p + "\r\n - Duration:\t" + p +
        "\r\n\r\n"
        "Utilisation Information:\r\n\r\n - Network:\t" +
        p + "\r\n - Processor:\t" + p +
        "\r\n\r\n"
        "Activity Information:\r\n\r\n - Connection Rate:\t" +
        pair + "\r\n - Data Transferred:\t" + pair + "\r\n - Average Speed:\t" + pair +
        "\r\n - Current Speed:\t" + pair + "\r\n - Minimum Speed:\t" + pair +
        "\r\n - Maximum Speed:\t" + pair + "\r\n - Duration:\t\t" + p + "\r\n";
    EXPECT_EQ(clipboard.text, expected);
    EXPECT_FALSE(clipboard.isOpen);
    EXPECT_TRUE(boxes.shown.empty());
}

// Clicking one label copies only that value under the program's heading, in the form "caption:
// value" with an optional direction after it.
TEST_F(MainDialogTest, AClickOnAValueLabelCopiesThatValue)
{
    WriteSettings({});
    MakeWindow();
    const CRouterInfo later = LaterReadings();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // The readings must reach the window before the clicks, or the labels would still hold
        // placeholders.
        Deliver(w, [&] { w.Session().OnReadings(later); });
        QTest::mouseClick(w.ValueLabel(IDC_MAXIMUM_DOWN_VALUE), Qt::LeftButton);
        EXPECT_EQ(clipboard.text, "Corvalink\r\n=========\r\n\r\nMaximum Speed:  " +
                                      later.FormatMaxDownSpeed(0) + " Downstream\r\n");
        // A value without a unit ends right after the value.
        QTest::mouseClick(w.ValueLabel(IDC_STATUS_VALUE), Qt::LeftButton);
        EXPECT_EQ(clipboard.text, "Corvalink\r\n=========\r\n\r\nStatus:  Connected\r\n");
        QTest::mouseClick(w.ValueLabel(IDC_UPTIME_VALUE), Qt::LeftButton);
        EXPECT_EQ(clipboard.text,
                  "Corvalink\r\n=========\r\n\r\nUptime:  " + later.FormatUptime() + "\r\n");
        // A caption is not a value.
        QTest::mouseClick(
            w.findChild<QLabel*>(QStringLiteral("control%1").arg(IDC_MAXIMUM_CAPTION)),
            Qt::LeftButton);
        // Three value labels were clicked, so three opens; a fourth would mean that the caption
        // had touched the clipboard too.
        EXPECT_EQ(clipboard.opens, 3);
        w.OnCommand(ID_FILE_EXIT);
    });
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainDialogTest, AClipboardThatCannotBeHadShowsItsErrorOnce)
{
    WriteSettings({});
    MakeWindow();
    Run([&](CMainDialog& w) {
        StartIdle(w);
        // Known text is put in first, so that a failed copy can be shown to have left it alone.
        clipboard.text = "someone else's";
        clipboard.heldByOther = true;
        QTest::mouseClick(w.ValueLabel(IDC_ADDRESS_VALUE), Qt::LeftButton);
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_COPY_FIELD)});
        w.OnCommand(ID_EDIT_COPY_ALL);
        // The list has grown by one entry per failed command, and each command has its own
        // message.
        EXPECT_EQ(boxes.Texts(), (std::vector<QString>{Text(strings::IDS_ERR_COPY_FIELD),
                                                       Text(strings::IDS_ERR_COPY_ALL)}));
        EXPECT_EQ(clipboard.text, "someone else's");
        // A refused attempt does not count as an open, so nothing was there to close either.
        EXPECT_EQ(clipboard.opens, 0);

        // Second kind of failure: the clipboard opens but takes no text. The box list is emptied
        // so that only this failure's message is compared.
        boxes.shown.clear();
        clipboard.heldByOther = false;
        clipboard.refuseWrite = true;
        w.OnCommand(ID_EDIT_COPY_ALL);
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Text(strings::IDS_ERR_COPY_ALL)});
        // The clipboard was closed although the write failed.
        EXPECT_FALSE(clipboard.isOpen);
        w.OnCommand(ID_FILE_EXIT);
    });
}

} // namespace main_dialog_test
