/*
 * Checks the path from dialog tables to real Qt widgets, and the drawn pictures that go with them.
 * The first tests cover the conversion of dialog units to pixels and the consistency of the
 * tables. The next ones build whole dialogs and compare the widgets with the table entries they
 * came from, using the units the builder reports instead of fixed pixel numbers. The last ones
 * read single pixels of icons, logo and cursor, so they depend on where the artwork places its
 * shapes.
 */
#include "resources/DialogBuilder.h"

#include "resources/Artwork.h"
#include "resources/DialogTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

using namespace dialogs;

namespace {

TEST(DialogUnitsTest, ConvertByTheBaseUnitsWithRounding)
{
    // Four horizontal units make one base width and eight vertical units one base height, so x
    // becomes x * 7 / 4 and y becomes y * 13 / 8.
    const SDialogUnits units{7, 13};
    EXPECT_EQ(units.ToPixelsX(4), 7);
    EXPECT_EQ(units.ToPixelsX(134), 235); // 234.5 rounds up
    EXPECT_EQ(units.ToPixelsX(1), 2);     // 1.75
    EXPECT_EQ(units.ToPixelsY(8), 13);
    EXPECT_EQ(units.ToPixelsY(12), 20); // 19.5
    EXPECT_EQ(units.ToPixelsY(3), 5);   // 4.875
    // Each of the four values is rounded by itself: 12.25 to 12, 6.5 to 7, 334.25 to 334 and
    // 139.75 to 140.
    EXPECT_EQ(units.ToPixels(7, 4, 191, 86), QRect(12, 7, 334, 140));
}

TEST(DialogUnitsTest, BaseUnitsComeFromTheFontActuallyUsed)
{
    // The expected values are measured from the same font, so the test does not depend on which
    // fonts are installed.
    const QFont font = CDialogBuilder::DialogFont(EDialogFont::SansSerif, 8);
    const SDialogUnits units = SDialogUnits::ForFont(font);
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // There are 52 letters, so dividing by 26 gives twice the mean width, and adding 1 before
    // halving rounds it. A total of 364 gives 14 and then 7; 390 gives 15 and then 8.
    EXPECT_EQ(units.baseX, (letters / 26 + 1) / 2);
    EXPECT_EQ(units.baseY, metrics.height());
    EXPECT_GT(units.baseX, 0);
}

TEST(DialogTemplateTest, EveryControlHasItsOwnIdAndLiesInsideItsDialog)
{
    for (const SDialogTemplate* dialog :
         {&SettingsDialogTemplate(), &AboutDialogTemplate(), &HiddenDialogTemplate()}) {
        // A new set for each dialog: ids must be unique within one dialog, not across them.
        std::set<int> ids;
        for (const SControlTemplate& control : dialog->controls) {
            EXPECT_TRUE(ids.insert(control.id).second) << dialog->id << " " << control.id;
            EXPECT_GE(control.x, 0);
            EXPECT_GE(control.y, 0);
            EXPECT_LE(control.x + control.width, dialog->width) << control.id;
            if (control.kind != EControlKind::DropDownList) { // its height is the dropped list's
                EXPECT_LE(control.y + control.height, dialog->height) << control.id;
            }
            // Compares addresses: Find must return the table's own entry, not a copy or another
            // control with the same id.
            EXPECT_EQ(dialog->Find(control.id), &control);
        }
        EXPECT_EQ(dialog->Find(9999), nullptr);
    }
    // With the extras' group and the gateway group.
    EXPECT_EQ(SettingsDialogTemplate().controls.size(), 27u + 10u + 4u);
    EXPECT_EQ(AboutDialogTemplate().controls.size(), 7u);
    EXPECT_TRUE(HiddenDialogTemplate().controls.empty());
}

TEST(DialogBuilderTest, BuildsEveryControlOfTheSettingsWindowInPlace)
{
    QDialog dialog;
    const SDialogTemplate& table = SettingsDialogTemplate();
    const CDialogControls controls = CDialogBuilder::Build(table, dialog);
    const SDialogUnits& units = controls.Units();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Corvalink: Settings"));
    // The table's size in dialog units, converted with the units of the font in use.
    EXPECT_EQ(dialog.size(), QSize(units.ToPixelsX(205), units.ToPixelsY(433)));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()); // not resizable
    EXPECT_EQ(dialog.font().pointSize(), 8);

    for (const SControlTemplate& control : table.controls) {
        QWidget* widget = controls.Control(control.id);
        // Stops the test here on a missing widget, since the lines below dereference it.
        ASSERT_NE(widget, nullptr) << control.id;
        EXPECT_EQ(widget->property("controlId").toInt(), control.id);
        EXPECT_EQ(widget->objectName(), QStringLiteral("control%1").arg(control.id));
        const QRect place = units.ToPixels(control.x, control.y, control.width, control.height);
        EXPECT_EQ(widget->pos(), place.topLeft()) << control.id;
        EXPECT_EQ(widget->width(), place.width()) << control.id;
        if (control.kind != EControlKind::DropDownList) {
            EXPECT_EQ(widget->height(), place.height()) << control.id;
        }
    }
    EXPECT_NE(controls.Get<QGroupBox>(IDC_ROUTER_GROUP), nullptr);
    EXPECT_NE(controls.Get<QComboBox>(IDC_MODEL_LIST), nullptr);
    EXPECT_NE(controls.Get<QCheckBox>(IDC_AUTO_LOAD), nullptr);
    // The ampersand stays in the text, where Qt reads it as the mark of the shortcut letter.
    EXPECT_EQ(controls.Get<QCheckBox>(IDC_AUTO_LOAD)->text(),
              QStringLiteral("&Automatically Load At Log-On"));
    EXPECT_EQ(controls.Get<QLabel>(IDC_SECONDS_LABEL)->text(),
              QStringLiteral("Update Connection Information Every"));
    EXPECT_TRUE(controls.Get<QPushButton>(IDC_OK)->isDefault());
    EXPECT_FALSE(controls.Get<QPushButton>(IDC_CANCEL)->isDefault());
    EXPECT_EQ(controls.Get<QLineEdit>(IDC_PASSWORD_EDIT)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(controls.Get<QLineEdit>(IDC_ADDRESS_EDIT)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(controls.Get<QLineEdit>(IDC_ADDRESS_EDIT)->validator(), nullptr);
    EXPECT_NE(controls.Get<QLineEdit>(IDC_HOURS_EDIT)->validator(), nullptr);
    EXPECT_EQ(controls.Get<QLabel>(IDC_HOURS_UNIT)->alignment() & Qt::AlignVertical_Mask,
              Qt::AlignVCenter);
    EXPECT_EQ(controls.Control(12345), nullptr);
    // The id exists, but Get also checks the widget's type and returns null when it does not
    // match.
    EXPECT_EQ(controls.Get<QPushButton>(IDC_MODEL_LIST), nullptr); // wrong kind
}

TEST(DialogBuilderTest, NotifyLabelsReportClicksAndPlainLabelsShowTextAsIs)
{
    QDialog dialog;
    const CDialogControls controls = CDialogBuilder::Build(AboutDialogTemplate(), dialog);
    auto* link = controls.Get<CClickableLabel>(IDC_EMAIL_LINK);
    ASSERT_NE(link, nullptr);
    // A label without click reports is built as another type, so asking for the clickable one
    // gives null.
    EXPECT_EQ(controls.Get<CClickableLabel>(IDC_EMAIL_LABEL), nullptr);
    EXPECT_EQ(controls.Get<QLabel>(IDC_VERSION)->alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(controls.Get<QLabel>(IDC_NOTICE)->textFormat(), Qt::PlainText);
    // Compared with the builder's own font instead of a fixed family name.
    EXPECT_EQ(dialog.font().family(), CDialogBuilder::DialogFont(EDialogFont::Serif, 9).family());

    dialog.show();
    QSignalSpy clicks(link, &CClickableLabel::Clicked);
    QTest::mouseClick(link, Qt::LeftButton);
    // The right click must add nothing, which is why one signal is expected after two clicks.
    QTest::mouseClick(link, Qt::RightButton);
    ASSERT_EQ(clicks.size(), 1);
    // The signal carries the control's id, so a receiver can tell which label was clicked.
    EXPECT_EQ(clicks[0][0].toInt(), IDC_EMAIL_LINK);
}

TEST(DialogBuilderTest, TextColourKeepsDisabledControlsGray)
{
    QDialog dialog;
    const CDialogControls controls = CDialogBuilder::Build(SettingsDialogTemplate(), dialog);
    QWidget* box = controls.Control(IDC_RESTART_HOUR);
    // Read before the colour is set, because the last comparison needs the untouched value.
    const QColor disabledBefore = box->palette().color(QPalette::Disabled, QPalette::WindowText);
    CDialogBuilder::SetTextColour(box, QColor(0, 0, 100));
    EXPECT_EQ(box->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 100));
    EXPECT_EQ(box->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(0, 0, 100));
    EXPECT_EQ(box->palette().color(QPalette::Disabled, QPalette::WindowText), disabledBefore);
    CDialogBuilder::SetTextColour(nullptr, Qt::red); // nothing to colour
}

TEST(ArtworkTest, IconsComeInFourSizesAndDifferOnlyInTheOuterBlocks)
{
    for (unsigned id : {artwork::IDI_ACTIVE, artwork::IDI_IDLE}) {
        const QIcon icon = CArtwork::Icon(id);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.availableSizes(), QList<QSize>({{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
    }
    // Ids without an icon give a null icon or pixmap instead of some default picture.
    EXPECT_TRUE(CArtwork::Icon(129).isNull());
    EXPECT_TRUE(CArtwork::IconPixmap(153, 32).isNull());

    const QImage active = CArtwork::IconPixmap(artwork::IDI_ACTIVE, 32).toImage();
    const QImage idle = CArtwork::IconPixmap(artwork::IDI_IDLE, 32).toImage();
    // The middle block is green in both; the outer two are blue, or red in the idle icon.
    const QPoint middle(23, 21), lower(19, 25), upper(27, 17);
    EXPECT_EQ(active.pixelColor(middle), idle.pixelColor(middle));
    EXPECT_GT(active.pixelColor(middle).green(), 150);
    // The blocks lie on a diagonal, 4 pixels apart each way at size 32, and each point falls
    // inside its block. The limits leave room for shading.
    for (const QPoint& block : {lower, upper}) {
        EXPECT_GT(active.pixelColor(block).blue(), 200);
        EXPECT_LT(active.pixelColor(block).red(), 100);
        EXPECT_GT(idle.pixelColor(block).red(), 200);
        EXPECT_LT(idle.pixelColor(block).blue(), 100);
    }
    EXPECT_EQ(active.pixelColor(0, 31), QColor(Qt::black)); // black ground
    int differing = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The comparison counts as 0 or 1, so this sums the differing pixels.
            differing += active.pixel(x, y) != idle.pixel(x, y);
        }
    }
    EXPECT_EQ(differing, 2 * 16); // the two 4 x 4 blocks and nothing else
}

// A tray asks for sizes of its own (22 pixels is common); the icon draws them rather than
// scaling one of its offered sizes, and a copy of the icon draws the same picture.
TEST(ArtworkTest, IconsAreDrawnAtTheSizeAskedFor)
{
    const QIcon icon = CArtwork::Icon(artwork::IDI_ACTIVE);
    const QIcon copy = icon;
    const struct
    {
        QSize asked;
        QSize drawn;
    } cases[] = {
        {{22, 22}, {22, 22}}, {{48, 48}, {48, 48}}, {{40, 24}, {24, 24}}, {{0, 0}, {0, 0}}};
    // The picture is square and takes the shorter side: 40 x 24 gives 24 x 24. An empty request
    // gives an empty pixmap.
    for (const auto& c : cases) {
        const QPixmap picture = icon.pixmap(c.asked);
        EXPECT_EQ(picture.size(), c.drawn) << c.asked.width() << "x" << c.asked.height();
        // An empty picture has no pixels to compare.
        if (c.drawn.isEmpty()) {
            continue;
        }
        EXPECT_EQ(picture.toImage(),
                  CArtwork::IconPixmap(artwork::IDI_ACTIVE, c.drawn.width()).toImage());
        EXPECT_EQ(copy.pixmap(c.asked).toImage(), picture.toImage());
    }
    // Painted into a wider place, the square picture is centred.
    QImage place(40, 20, QImage::Format_ARGB32_Premultiplied);
    place.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels of the image are read.
        QPainter painter(&place);
        icon.paint(&painter, place.rect());
    }
    // In a 40 x 20 place the picture is 20 wide and covers columns 10 to 29, so both outer columns
    // keep the white fill and column 10 is the first one painted.
    EXPECT_EQ(place.pixelColor(0, 10), QColor(Qt::white));
    EXPECT_EQ(place.pixelColor(39, 10), QColor(Qt::white));
    EXPECT_EQ(place.pixelColor(10, 19), QColor(Qt::black)); // the picture's black ground
}

TEST(ArtworkTest, LogoIsDrawnForThePixelDensity)
{
    const QPixmap logo = CArtwork::Logo();
    EXPECT_EQ(logo.size(), QSize(235, 75));
    const QPixmap sharp = CArtwork::Logo(2.0);
    EXPECT_EQ(sharp.size(), QSize(470, 150));
    // Twice the pixels, but the same size in layout terms, because the pixmap carries its pixel
    // ratio.
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(235, 75));
    const QImage image = logo.toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    // Somewhere the name shows in bright blue.
    bool blue = false;
    // Scans the middle one of the 75 rows and stops at the first hit, so the test does not depend
    // on the exact place of a letter.
    for (int x = 0; x < 235 && !blue; ++x) {
        const QColor c = image.pixelColor(x, 37);
        // Requiring less red than blue keeps white from counting as blue.
        blue = c.blue() > 200 && c.red() < c.blue();
    }
    EXPECT_TRUE(blue);
}

TEST(ArtworkTest, HandCursorPointsWithItsFingertipAtTheHotSpot)
{
    const QCursor hand = CArtwork::HandCursor();
    EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
    EXPECT_EQ(hand.hotSpot(), QPoint(12, 1));
    const QImage image = hand.pixmap().toImage();
    EXPECT_EQ(image.size(), QSize(32, 32));
    // One pixel below the hot spot, so a click lands where the drawn finger points.
    EXPECT_GT(image.pixelColor(12, 2).alpha(), 128); // the fingertip is there
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);    // around it, nothing
    // The same row at the right edge: the finger must not be part of a filled band.
    EXPECT_EQ(image.pixelColor(31, 2).alpha(), 0);
}

} // namespace
