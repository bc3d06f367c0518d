// Text colours on light and dark themes: the window's dark red group titles and dark blue
// captions stay as they are where they stand out from the background by 4.5:1, and become the
// same hues lightened where they would not (a dark theme such as Adwaita-dark).

#include "resources/LegibleColour.h"

#include "core/RouterModels.h"
#include "settings/Settings.h"
#include "tests/support/TempDir.h"
#include "tests/support/ui/FakeTrayHost.h"
#include "ui/tray/TrayIcon.h"
#include "ui/windows/MainDialog.h"
#include "ui/windows/SettingsDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QColor kDarkRed(100, 0, 0);
const QColor kDarkBlue(0, 0, 100);
const QColor kLightWindow(0xEF, 0xEF, 0xEF); // Qt's own light theme
const QColor kDarkWindow(0x35, 0x35, 0x35);  // Adwaita-dark
const QColor kDarkText(0xEE, 0xEE, 0xEC);

TEST(LegibleColourTest, ContrastFollowsTheRelativeLuminance)
{
    EXPECT_DOUBLE_EQ(CLegibleColour::Contrast(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(CLegibleColour::Contrast(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(CLegibleColour::Contrast(kDarkRed, kDarkRed), 1.0);
    // The figures of the standard red and blue on the dark theme, which make them unreadable.
    EXPECT_NEAR(CLegibleColour::Contrast(kDarkRed, kDarkWindow), 1.11, 0.005);
    EXPECT_NEAR(CLegibleColour::Contrast(kDarkBlue, kDarkWindow), 1.45, 0.005);
}

TEST(LegibleColourTest, TheStandardColoursStayOnALightBackground)
{
    for (const QColor& background : {kLightWindow, QColor(Qt::white)}) {
        for (const QColor& wanted : {kDarkRed, kDarkBlue}) {
            EXPECT_EQ(CLegibleColour::For(wanted, background), wanted);
            EXPECT_GE(CLegibleColour::Contrast(wanted, background), 4.5);
        }
    }
}

TEST(LegibleColourTest, OnADarkBackgroundTheSameHueIsLightenedJustToTheMinimum)
{
    for (const QColor& wanted : {kDarkRed, kDarkBlue}) {
        const QColor legible = CLegibleColour::For(wanted, kDarkWindow);
        const double contrast = CLegibleColour::Contrast(legible, kDarkWindow);
        EXPECT_GE(contrast, 4.5);
        EXPECT_LT(contrast, 4.6) << "lightened further than needed";
        EXPECT_EQ(legible.hslHue(), wanted.hslHue());
        EXPECT_GT(legible.lightness(), wanted.lightness());
    }
}

TEST(LegibleColourTest, OnAMidGreyBackgroundTheHueIsDarkenedInstead)
{
    // Black stands out more from these greys than white does.
    for (const QColor& grey : {QColor(128, 128, 128), QColor(118, 118, 118)}) {
        const QColor darker = CLegibleColour::For(kDarkRed, grey);
        EXPECT_GE(CLegibleColour::Contrast(darker, grey), 4.5);
        EXPECT_LT(darker.lightness(), kDarkRed.lightness());
        EXPECT_EQ(darker.hslHue(), kDarkRed.hslHue());
    }
}

// The program's windows built on a light and on a dark application palette.
class WindowColoursTest : public ::testing::Test
{
protected:
    WindowColoursTest() : saved(QApplication::palette())
    {
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        settings = std::make_unique<CSettings>(home.Path());
        tray = std::make_unique<CTrayIcon>(host);
    }
    ~WindowColoursTest() override { QApplication::setPalette(saved); }

    static void UseDarkPalette()
    {
        QPalette dark(kDarkText, kDarkWindow);
        dark.setColor(QPalette::WindowText, kDarkText);
        dark.setColor(QPalette::Text, kDarkText);
        QApplication::setPalette(dark);
    }
    static void UseLightPalette() { QApplication::setPalette(QPalette(Qt::black, kLightWindow)); }

    // The text colours of every label, group box and check box of `window`, each with its
    // contrast on the window's background.
    static std::vector<std::pair<QColor, double>> TextColours(const QWidget& window)
    {
        std::vector<std::pair<QColor, double>> colours;
        const QColor background = window.palette().color(QPalette::Window);
        for (QWidget* control : window.findChildren<QWidget*>()) {
            if (!qobject_cast<QLabel*>(control) && !qobject_cast<QGroupBox*>(control) &&
                !qobject_cast<QAbstractButton*>(control))
                continue;
            const QColor text = control->palette().color(QPalette::Active, QPalette::WindowText);
            colours.emplace_back(text, CLegibleColour::Contrast(text, background));
        }
        return colours;
    }

    static int CountOf(const std::vector<std::pair<QColor, double>>& colours, const QColor& c)
    {
        return static_cast<int>(std::count_if(colours.begin(), colours.end(),
                                              [&](const auto& entry) { return entry.first == c; }));
    }

    // Every text is legible, and the coloured ones keep their hues: `red` and `blue` are what
    // the group titles and captions were given.
    static void ExpectLegible(const QWidget& window, const QColor& red, const QColor& blue)
    {
        const auto colours = TextColours(window);
        ASSERT_FALSE(colours.empty());
        for (const auto& [colour, contrast] : colours)
            EXPECT_GE(contrast, 4.5) << colour.name().toStdString();
        EXPECT_GT(CountOf(colours, red), 0) << red.name().toStdString();
        EXPECT_GT(CountOf(colours, blue), 0) << blue.name().toStdString();
    }

    QPalette saved;
    CTempDir home;
    CTempDir config;
    CFakeTrayHost host;
    CRouterModels models;
    std::unique_ptr<CSettings> settings;
    std::unique_ptr<CTrayIcon> tray;
};

TEST_F(WindowColoursTest, TheStandardColoursOnALightPalette)
{
    UseLightPalette();
    CMainDialog main(models, *settings, *tray);
    ExpectLegible(main, kDarkRed, kDarkBlue);
    CSettingsDialog options(models, *settings);
    ExpectLegible(options, kDarkRed, kDarkBlue);
}

TEST_F(WindowColoursTest, LightenedHuesOnADarkPalette)
{
    UseDarkPalette();
    const QColor red = CLegibleColour::For(kDarkRed, kDarkWindow);
    const QColor blue = CLegibleColour::For(kDarkBlue, kDarkWindow);
    CMainDialog main(models, *settings, *tray);
    ExpectLegible(main, red, blue);
    CSettingsDialog options(models, *settings);
    ExpectLegible(options, red, blue);
}

} // namespace
