// Values drawn by one panel per group box look as the labels they stand for, on light and dark
// palettes and at 1x and 2x; a new text repaints its own value alone; clicks reach the label.
#include "ui/windows/ValuePanel.h"

#include "resources/DialogBuilder.h"
#include "ui/windows/GroupBoxCache.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <vector>

namespace {

struct SLabelCase
{
    QRect place;
    Qt::Alignment alignment;
    const char* text;
};

// As in the main window: a titled box with left-aligned and centred values in it, one of them
// longer than its place.
const SLabelCase kLabels[] = {
    {{120, 30, 100, 16}, Qt::AlignLeft | Qt::AlignTop, "203.0.113.45"},
    {{120, 48, 100, 16}, Qt::AlignLeft | Qt::AlignTop, "Connected, 8128 Kbps down and more"},
    {{40, 70, 80, 16}, Qt::AlignHCenter | Qt::AlignTop, "1.50 MB"},
    {{130, 70, 80, 16}, Qt::AlignHCenter | Qt::AlignTop, "45.2 KB/s"},
};

QPalette DarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    return palette;
}

class CValuesWindow
{
public:
    explicit CValuesWindow(const QPalette& palette, std::span<const SLabelCase> rows = kLabels)
    {
        window.setPalette(palette);
        window.resize(240, 100);
        box = new QGroupBox(QStringLiteral("Activity"), &window);
        box->setGeometry(10, 5, 220, 90);
        int id = 1;
        for (const SLabelCase& row : rows) {
            auto* label = new CClickableLabel(id++, &window);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(row.alignment);
            label->setGeometry(row.place);
            label->setText(QString::fromLatin1(row.text));
            labels.push_back(label);
        }
        boxes.Attach(box);
    }

    void DrawWithPanel()
    {
        panel = new CValuePanel(*box, boxes);
        for (CClickableLabel* label : labels)
            panel->Take(*label);
    }

    void Settle()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    QImage Picture(qreal scale)
    {
        QPixmap pixmap(window.size() * scale);
        pixmap.setDevicePixelRatio(scale);
        window.render(&pixmap);
        return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    }

    QWidget window;
    QGroupBox* box = nullptr;
    std::vector<CClickableLabel*> labels;
    CGroupBoxCache boxes;
    CValuePanel* panel = nullptr;
};

// The pixels that differ by more than anti-aliasing can.
int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            const int spread =
                std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue())});
            if (spread > 32)
                ++differing;
        }
    }
    return differing;
}

struct SLookCase
{
    const char* name;
    bool dark;
    qreal scale;
};

class ValuePanelLookTest : public testing::TestWithParam<SLookCase>
{
};

TEST_P(ValuePanelLookTest, ThePanelLooksAsTheLabelsItStandsFor)
{
    const SLookCase& look = GetParam();
    const QPalette palette = look.dark ? DarkPalette() : QApplication::palette();
    CValuesWindow labels(palette);
    labels.Settle();
    CValuesWindow panel(palette);
    panel.DrawWithPanel();
    panel.Settle();
    const QImage before = labels.Picture(look.scale), after = panel.Picture(look.scale);
    EXPECT_EQ(DifferingPixels(before, after), 0) << look.name;
    if (::testing::Test::HasFailure()) {
        before.save(QStringLiteral("/tmp/value-panel-%1-labels.png").arg(look.name));
        after.save(QStringLiteral("/tmp/value-panel-%1-panel.png").arg(look.name));
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, ValuePanelLookTest,
                         testing::Values(SLookCase{"light_1x", false, 1.0},
                                         SLookCase{"dark_1x", true, 1.0},
                                         SLookCase{"light_2x", false, 2.0},
                                         SLookCase{"dark_2x", true, 2.0}),
                         [](const auto& look) { return std::string(look.param.name); });

// Values laid over the box's frame and title: the panel's picture of the box beneath them is
// the box as it paints itself.
const SLabelCase kOverTheFrame[] = {
    {{60, 2, 100, 16}, Qt::AlignHCenter | Qt::AlignTop, "1 day 02:03"},
    {{30, 82, 150, 16}, Qt::AlignLeft | Qt::AlignTop, "45.2 KB/s"},
};

TEST_P(ValuePanelLookTest, APanelOverTheBoxsFrameLooksAsTheLabelsItStandsFor)
{
    const SLookCase& look = GetParam();
    const QPalette palette = look.dark ? DarkPalette() : QApplication::palette();
    CValuesWindow labels(palette, kOverTheFrame);
    labels.Settle();
    CValuesWindow panel(palette, kOverTheFrame);
    panel.DrawWithPanel();
    panel.Settle();
    // At the window's own scale, the one its box keeps its picture at (the run at twice the
    // scale shows 2x).
    const qreal scale = panel.window.devicePixelRatioF();
    EXPECT_EQ(DifferingPixels(labels.Picture(scale), panel.Picture(scale)), 0) << look.name;
}

// Counts the areas the panel is asked to paint.
class CPaintWatch : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> painted;
};

TEST(ValuePanelTest, ANewTextRepaintsItsValueAloneAndIsDrawnAsGiven)
{
    CValuesWindow shown(QApplication::palette());
    shown.DrawWithPanel();
    shown.Settle();
    for (CClickableLabel* label : shown.labels)
        EXPECT_FALSE(label->isVisible());
    CPaintWatch watch, boxWatch;
    shown.panel->installEventFilter(&watch);
    shown.box->installEventFilter(&boxWatch);

    CClickableLabel& changed = *shown.labels[2];
    shown.panel->SetText(changed, QStringLiteral("2.75 MB"));
    QApplication::processEvents();

    ASSERT_EQ(watch.painted.size(), 1u);
    EXPECT_TRUE(boxWatch.painted.empty());
    // The figures' part of the value: " MB" is drawn where it was.
    const QRect area = changed.geometry().translated(-shown.panel->pos());
    const QRect painted = watch.painted[0].boundingRect();
    EXPECT_TRUE(area.contains(painted));
    EXPECT_LT(painted.width(), area.width());
    EXPECT_EQ(painted.height(), area.height());
    EXPECT_EQ(shown.panel->DrawnText(changed), QStringLiteral("2.75 MB"));
    EXPECT_EQ(shown.panel->DrawnText(*shown.labels[0]), QStringLiteral("203.0.113.45"));
}

// What the window shows now, as it was painted bit by bit (not painted afresh for the picture).
QImage OnScreen(CValuesWindow& values)
{
    return values.window.screen()
        ->grabWindow(values.window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

struct STextsCase
{
    std::size_t label; // in kLabels
    std::vector<const char*> texts;
};

// Each text in turn, where only some of its glyphs change, where the others move (a centred
// value that grows or shrinks), and past the end of its place: after each, the window is as
// the labels that showed it from the start.
TEST(ValuePanelTest, EachNewTextLeavesTheWindowAsItsLabelWouldShowIt)
{
    const STextsCase cases[] = {
        {0, {"203.0.113.46", "203.0.113.4", "10.0.0.1", "203.0.113.45"}},
        {1, {"Connected, 8129 Kbps down and more", "Connected, 8129 Kbps down and less"}},
        {2, {"1.57 MB", "9.99 MB", "10.00 MB", "1.5 MB", "1.50 MB"}},
        {3, {"45.3 KB/s", "145.3 KB/s", "45.3 KB/s", "0.0 KB/s"}},
    };
    CValuesWindow shown(QApplication::palette());
    shown.DrawWithPanel();
    shown.Settle();
    for (const STextsCase& change : cases) {
        for (const char* text : change.texts) {
            shown.panel->SetText(*shown.labels[change.label], QString::fromLatin1(text));
            QApplication::processEvents();
            CValuesWindow labels(QApplication::palette());
            for (std::size_t i = 0; i < shown.labels.size(); ++i)
                labels.labels[i]->setText(shown.panel->DrawnText(*shown.labels[i]));
            labels.Settle();
            const QImage painted = OnScreen(shown);
            EXPECT_EQ(DifferingPixels(OnScreen(labels), painted), 0) << text;
            // And to the last bit as the panel paints itself in full.
            shown.panel->repaint();
            EXPECT_EQ(OnScreen(shown), painted) << text;
        }
    }
}

// What the window shows after two values far apart changed at once, painted in one go with
// nothing else: the same as labels that showed those texts from the start.
TEST(ValuePanelTest, TwoNewTextsAtOnceLeaveTheWindowAsTheirLabelsWouldShowIt)
{
    CValuesWindow shown(QApplication::palette());
    shown.DrawWithPanel();
    shown.Settle();
    CPaintWatch watch;
    shown.panel->installEventFilter(&watch);
    const QString first = QStringLiteral("198.51.100.7"), last = QStringLiteral("7.91 KB/s");
    shown.panel->SetText(*shown.labels[0], first);
    shown.panel->SetText(*shown.labels[3], last);
    QApplication::processEvents();
    ASSERT_EQ(watch.painted.size(), 1u);
    EXPECT_EQ(watch.painted[0].rectCount(), 2);

    CValuesWindow labels(QApplication::palette());
    labels.labels[0]->setText(first);
    labels.labels[3]->setText(last);
    labels.Settle();
    EXPECT_EQ(DifferingPixels(OnScreen(labels), OnScreen(shown)), 0);
}

TEST(ValuePanelTest, AHiddenPanelDrawsNothingAndIsBroughtUpToDateWhenShown)
{
    CValuesWindow window(QApplication::palette());
    window.DrawWithPanel();
    window.Settle();
    window.window.hide();
    CClickableLabel& changed = *window.labels[0];
    window.panel->SetText(changed, QStringLiteral("198.51.100.7"));
    QApplication::processEvents();
    EXPECT_EQ(window.panel->DrawnText(changed), QString());

    window.Settle();
    EXPECT_EQ(window.panel->DrawnText(changed), QStringLiteral("198.51.100.7"));
}

TEST(ValuePanelTest, AClickOnAValueIsTheLabelsClick)
{
    CValuesWindow window(QApplication::palette());
    window.DrawWithPanel();
    window.Settle();
    CClickableLabel& target = *window.labels[3];
    QSignalSpy clicks(&target, &CClickableLabel::Clicked);
    const QPoint inside = target.geometry().center() - window.panel->pos();
    QTest::mouseClick(window.panel, Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseClick(window.panel, Qt::RightButton, Qt::NoModifier, inside);
    // Between two values nothing is clicked.
    QTest::mouseClick(window.panel, Qt::LeftButton, Qt::NoModifier,
                      QPoint(window.labels[2]->geometry().right() + 5, inside.y()) -
                          QPoint(window.panel->pos().x(), 0));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), target.Id());
}

} // namespace
