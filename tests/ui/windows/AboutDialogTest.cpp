/*
 * Drives CAboutDialog in its normal form and as a splash, and checks its texts, links, cursors,
 * colours, fonts and the way each form ends. The fixture replaces the dialog's link opener with
 * one that records the URLs, so a test can click labels and compare what would have been opened.
 * Controls are looked up by ID in dialog.Controls(). The link opener and the splash time belong to
 * the class and not to one dialog, so the fixture sets both back when a test ends.
 */
#include "ui/windows/AboutDialog.h"

#include "resources/Artwork.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dialogs;

namespace {

class AboutDialogTest : public ::testing::Test
{
protected:
    AboutDialogTest()
    {
        CAboutDialog::SetLinkOpener([this](const QUrl& url) { opened.push_back(url); });
    }
    ~AboutDialogTest() override
    {
        // The recording lambda holds `this`, so it must be gone before the fixture is: a later
        // click would otherwise write to a destroyed vector.
        CAboutDialog::SetLinkOpener(nullptr);
        CAboutDialog::SetSplashTime(0);
    }

    std::vector<QUrl> opened;
};

TEST_F(AboutDialogTest, ShowsTheVersionOfTheProgram)
{
    QString version;
    ASSERT_TRUE(CAboutDialog::GetVersionText(version));
    // The two adjacent literals join at compile time, so CORVALINK_VERSION has to be a string
    // literal: "1.2" would give "v1.2".
    EXPECT_EQ(version, QStringLiteral("v" CORVALINK_VERSION));
    CAboutDialog dialog(false);
    EXPECT_FALSE(dialog.InitFailed());
    EXPECT_EQ(dialog.Controls().Get<QLabel>(IDC_VERSION)->text(), version);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Corvalink: About"));
}

TEST_F(AboutDialogTest, LinksOpenTheMailWithItsSubjectAndTheWebSite)
{
    CAboutDialog dialog(false);
    dialog.show();
    const auto click = [&](int id) {
        QTest::mouseClick(dialog.Controls().Control(id), Qt::LeftButton);
    };
    click(IDC_EMAIL_LINK);
    click(IDC_WEB_LINK);
    click(IDC_EMAIL_LABEL); // the captions are no links
    click(IDC_WEB_LABEL);
    click(IDC_LOGO);
    // An ASSERT, because the lines below index opened[0] and opened[1]. The count of 2 for five
    // clicks also shows that the captions and the logo opened nothing.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(),
              QStringLiteral("mailto:") + CAboutDialog::kEmailAddress + "?subject=Corvalink");
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    // The URL carries a scheme and a closing slash, while the label shows the bare kWebSite.
    EXPECT_EQ(opened[1].toString(),
              QStringLiteral("https://") + CAboutDialog::kWebSite + QStringLiteral("/"));
    EXPECT_EQ(dialog.Controls().Get<QLabel>(IDC_EMAIL_LINK)->text(),
              QString::fromLatin1(CAboutDialog::kEmailAddress));
    EXPECT_EQ(dialog.Controls().Get<QLabel>(IDC_WEB_LINK)->text(),
              QString::fromLatin1(CAboutDialog::kWebSite));
}

TEST_F(AboutDialogTest, HandCursorOnlyOverTheTwoLinks)
{
    CAboutDialog dialog(false);
    for (int id : {IDC_EMAIL_LINK, IDC_WEB_LINK}) {
        const QCursor cursor = dialog.Controls().Control(id)->cursor();
        // BitmapCursor is the shape Qt reports for a cursor made from a picture; Qt's built-in
        // hand would report PointingHandCursor.
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << id;
        EXPECT_EQ(cursor.hotSpot(), QPoint(CArtwork::kHandHotSpotX, CArtwork::kHandHotSpotY));
    }
    for (int id : {IDC_EMAIL_LABEL, IDC_WEB_LABEL, IDC_NOTICE, IDC_VERSION, IDC_LOGO}) {
        // cursor() falls back to the parent's cursor when a widget has none, so it can't tell the
        // two apart. The attribute is set just when the widget was given a cursor of its own.
        EXPECT_FALSE(dialog.Controls().Control(id)->testAttribute(Qt::WA_SetCursor)) << id;
    }
    // A cursor set on the dialog itself would be inherited by the labels checked above.
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_SetCursor));
}

TEST_F(AboutDialogTest, LinksAreUnderlinedAndTheColoursBrightOnBlack)
{
    CAboutDialog dialog(false);
    // Reads the Active colour group by name, so the result does not depend on whether the dialog
    // has the focus.
    const auto text = [&](int id) {
        return dialog.Controls().Control(id)->palette().color(QPalette::Active,
                                                              QPalette::WindowText);
    };
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::black));
    for (int id : {IDC_EMAIL_LABEL, IDC_EMAIL_LINK, IDC_WEB_LABEL, IDC_WEB_LINK}) {
        EXPECT_EQ(text(id), QColor(255, 175, 0)) << id;
    }
    EXPECT_EQ(text(IDC_NOTICE), QColor(0, 255, 0));
    EXPECT_EQ(text(IDC_VERSION), QColor(0, 255, 0));
    EXPECT_TRUE(dialog.Controls().Control(IDC_EMAIL_LINK)->font().underline());
    EXPECT_FALSE(dialog.Controls().Control(IDC_EMAIL_LABEL)->font().underline());
    EXPECT_EQ(dialog.Controls().Control(IDC_NOTICE)->font(), dialog.font());
    // Every link text fits its place in a font at most 19 pixels high.
    for (int id : {IDC_EMAIL_LABEL, IDC_EMAIL_LINK, IDC_WEB_LABEL, IDC_WEB_LINK}) {
        const auto* label = dialog.Controls().Get<QLabel>(id);
        EXPECT_LE(QFontMetrics(label->font()).height(), 19) << id;
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
            << id;
    }
}

TEST_F(AboutDialogTest, NormalFormClosesWithEscapeAsCancel)
{
    CAboutDialog dialog(false);
    EXPECT_FALSE(dialog.IsSplash());
    EXPECT_FALSE(dialog.windowIcon().isNull());
    // Queued before exec(), which blocks: the key then arrives from inside the dialog's own event
    // loop.
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), ResultCancel);
}

TEST_F(AboutDialogTest, SplashClosesItselfAfterItsTimeAndIgnoresEscapeAndClose)
{
    CAboutDialog::SetSplashTime(150);
    CAboutDialog dialog(true);
    EXPECT_TRUE(dialog.IsSplash());
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    bool stillUp = false;
    // 30 ms falls well inside the 150 ms splash time, so both attempts to close it come while it
    // should still be up. Visibility is noted here because the dialog is hidden anyway once exec()
    // returns.
    QTimer::singleShot(30, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        stillUp = dialog.isVisible();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(dialog.exec(), ResultOk);
    EXPECT_TRUE(stillUp);
    // Coarse Qt timers may fire up to 5% early, 7.5 ms for 150 ms, and the floor of 140 leaves
    // room for that. The ceiling of 3000 lies below the default of 5000, so a splash that ignored
    // SetSplashTime would fail.
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(dialog.IsSplash());
}

TEST_F(AboutDialogTest, SplashTimeDefaultsToFiveSeconds)
{
    EXPECT_EQ(CAboutDialog::kSplashMilliseconds, 5000);
}

} // namespace
