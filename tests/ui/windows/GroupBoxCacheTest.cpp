// Group boxes painted from a picture of themselves: drawn once, the same pixels as the box's own
// painting, drawn again when their look changes.
#include "ui/windows/GroupBoxCache.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProxyStyle>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the group boxes the style really paints.
class CCountingStyle : public QProxyStyle
{
public:
    // Counts first and then hands over to the base style, so counting leaves the pixels unchanged.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        if (control == CC_GroupBox)
            ++painted;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    // Mutable because Qt declares the drawing method const.
    mutable int painted = 0;
};

// A window with a titled box and a value label above it, as in the main window.
struct SBoxWindow
{
    // The window owns the box and the label as its children, but setStyle() takes no ownership:
    // the style must outlive this object, so the tests declare it first.
    explicit SBoxWindow(QStyle* style)
    {
        window.resize(240, 120);
        box = new QGroupBox(QStringLiteral("Connection"), &window);
        box->setGeometry(10, 5, 220, 100);
        box->setStyle(style);
        // A later sibling lies above an earlier one. The label is thus over the box without being
        // its child, and a new text makes the area of the box beneath it need painting too.
        label = new QLabel(QStringLiteral("-------"), &window);
        label->setGeometry(120, 40, 100, 16);
    }
    QImage Picture() { return window.grab().toImage(); }

    QWidget window;
    QGroupBox* box;
    QLabel* label;
};

// Shows the window and lets its first paints finish, so that counts taken afterwards start from
// rest. The second round handles what the first one may have queued. A failed ASSERT leaves this
// helper, not the test that called it.
void SettleIn(SBoxWindow& shown)
{
    shown.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    QApplication::processEvents();
    QApplication::processEvents();
}

TEST(GroupBoxCacheTest, ABoxIsDrawnOnceThenPaintedFromItsPictureWithTheSamePixels)
{
    CCountingStyle cachedStyle;
    SBoxWindow cached(&cachedStyle);
    CGroupBoxCache cache;
    cache.Attach(cached.box);
    SettleIn(cached);
    EXPECT_EQ(cache.Drawings(), 1);
    // Noted as the starting point: the repaints and grabs below must not raise it.
    const int paintedOnce = cachedStyle.painted;

    CCountingStyle ownStyle;
    SBoxWindow own(&ownStyle);
    SettleIn(own);

    // Both windows get the same text, so a difference in the pictures can come only from how the
    // box was painted.
    for (const QString& text : {QStringLiteral("1.50 MB"), QStringLiteral("2.00 MB")}) {
        cached.label->setText(text);
        own.label->setText(text);
        cached.box->repaint();
        EXPECT_EQ(cached.Picture(), own.Picture()) << text.toStdString();
    }
    EXPECT_EQ(cachedStyle.painted, paintedOnce);
    EXPECT_EQ(cache.Drawings(), 1);
    // The uncached box is painted at least once when shown and once in each of the two grabs, so
    // at least 3 times. This shows that the counter would have noticed painting in the cached
    // window.
    EXPECT_GT(ownStyle.painted, 2);
}

TEST(GroupBoxCacheTest, ANewLookIsDrawnAgain)
{
    CCountingStyle cachedStyle;
    SBoxWindow cached(&cachedStyle);
    CGroupBoxCache cache;
    cache.Attach(cached.box);
    SettleIn(cached);
    CCountingStyle ownStyle;
    SBoxWindow own(&ownStyle);
    SettleIn(own);

    struct SChange
    {
        const char* what;
        std::function<void(QGroupBox&)> apply;
    };
    // The changes add up on the same pair of boxes: the last one disables a box that already has
    // the new colour, font, title and size. Each entry must differ from the state before it, or no
    // new drawing would be due.
    const SChange changes[] = {
        {"title colour",
         [](QGroupBox& box) {
             QPalette palette = box.palette();
             palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
             box.setPalette(palette);
         }},
        {"font",
         [](QGroupBox& box) {
             QFont font = box.font();
             font.setPointSize(font.pointSize() + 3);
             box.setFont(font);
         }},
        {"title", [](QGroupBox& box) { box.setTitle(QStringLiteral("Activity")); }},
        {"size", [](QGroupBox& box) { box.resize(200, 90); }},
        {"disabled", [](QGroupBox& box) { box.setEnabled(false); }},
    };
    int drawings = cache.Drawings();
    for (const SChange& change : changes) {
        change.apply(*cached.box);
        change.apply(*own.box);
        QApplication::processEvents();
        cached.box->repaint();
        QApplication::processEvents();
        // Exactly one more: none would mean a stale picture, two a needless drawing. The count is
        // taken before the grab below, so a drawing caused by that grab would show up as an excess
        // in the next round.
        EXPECT_EQ(cache.Drawings(), drawings + 1) << change.what;
        drawings = cache.Drawings();
        EXPECT_EQ(cached.Picture(), own.Picture()) << change.what;
    }
}

TEST(GroupBoxCacheTest, ACheckableBoxPaintsItself)
{
    CCountingStyle style;
    SBoxWindow shown(&style);
    shown.box->setCheckable(true);
    CGroupBoxCache cache;
    cache.Attach(shown.box);
    SettleIn(shown);
    const int before = style.painted;
    // repaint() paints at once, without waiting for the event loop, so the counter can be compared
    // on the next line.
    shown.box->repaint();
    EXPECT_GT(style.painted, before);
    EXPECT_EQ(cache.Drawings(), 0);
}

} // namespace
