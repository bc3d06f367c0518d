// The part of a group box that a panel covers is kept as a picture: the same pixels as the
// box's own painting, drawn once, drawn again when the box's look changes, and one pixel kept
// where all of them are the same.
#include "ui/windows/GroupBoxCache.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Counts the group boxes the style really paints; with `shaded`, paints their inside with a
// gradient too, as styles with shaded group boxes do.
class CCountingStyle : public QProxyStyle
{
public:
    explicit CCountingStyle(bool shaded = false) : shaded(shaded) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        if (control == CC_GroupBox) {
            ++painted;
            if (shaded) {
                QLinearGradient shade(0, 0, 0, option->rect.height());
                shade.setColorAt(0, QColor(0, 96, 160, 60));
                shade.setColorAt(1, QColor(0, 96, 160, 10));
                painter->fillRect(option->rect.adjusted(4, 20, -4, -4), shade);
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    const bool shaded;
    mutable int painted = 0;
};

// A window with a titled box and the part of it that a panel of values covers.
struct SBoxWindow
{
    explicit SBoxWindow(QStyle* style)
    {
        window.resize(240, 120);
        box = new QGroupBox(QStringLiteral("Connection"), &window);
        box->setGeometry(10, 5, 220, 100);
        box->setStyle(style);
    }
    // The box's own pixels over `area` (in the box), as the box paints them.
    QImage Own(const QRect& area) const
    {
        QPixmap pixmap(area.size());
        pixmap.fill(Qt::transparent);
        box->render(&pixmap, QPoint(), QRegion(area), QWidget::RenderFlags());
        return pixmap.toImage();
    }
    // `area` of the box as the cache paints it.
    QImage Kept(const CGroupBoxCache& cache, const QRect& area) const
    {
        QPixmap pixmap(area.size());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        EXPECT_TRUE(cache.PaintCovered(*box, painter, -area.topLeft()));
        painter.end();
        return pixmap.toImage();
    }
    void Settle()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        QApplication::processEvents();
    }

    QWidget window;
    QGroupBox* box;
};

const QRect kInside(100, 30, 100, 50);
const QRect kOverTheFrame(100, 30, 120, 70); // reaches the right and bottom edges

TEST(GroupBoxCacheTest, TheCoveredPartIsKeptWithTheBoxsOwnPixelsAsOnePixelWhereAllAreTheSame)
{
    struct SCase
    {
        const char* what;
        bool shaded;
        QRect covered;
        bool whole; // the whole part is kept, not one pixel
    };
    const SCase cases[] = {
        {"even inside", false, kInside, false},
        {"frame under the panel", false, kOverTheFrame, true},
        {"shaded inside", true, kInside, true},
    };
    for (const SCase& test : cases) {
        CCountingStyle style(test.shaded);
        SBoxWindow shown(&style);
        CGroupBoxCache cache;
        cache.Attach(shown.box);
        cache.Cover(*shown.box, test.covered);
        shown.Settle();
        EXPECT_EQ(cache.Drawings(), 1) << test.what;
        const qsizetype wholeBytes = qsizetype(4) * test.covered.width() * test.covered.height();
        EXPECT_EQ(cache.KeptBytes() == wholeBytes, test.whole) << test.what;
        EXPECT_LE(cache.KeptBytes(), wholeBytes) << test.what;
        EXPECT_EQ(shown.Kept(cache, test.covered), shown.Own(test.covered)) << test.what;
    }
}

TEST(GroupBoxCacheTest, TheBoxPaintsItselfAndIsNotDrawnAgainWhileItsLookStays)
{
    CCountingStyle style;
    SBoxWindow shown(&style);
    CGroupBoxCache cache;
    cache.Attach(shown.box);
    cache.Cover(*shown.box, kOverTheFrame);
    shown.Settle();
    const int painted = style.painted;
    for (int i = 0; i < 3; ++i) {
        shown.box->repaint();
        QApplication::processEvents();
    }
    EXPECT_EQ(style.painted, painted + 3);
    EXPECT_EQ(cache.Drawings(), 1);
}

TEST(GroupBoxCacheTest, ANewLookIsDrawnAgain)
{
    CCountingStyle style;
    SBoxWindow shown(&style);
    CGroupBoxCache cache;
    cache.Attach(shown.box);
    cache.Cover(*shown.box, kOverTheFrame);
    shown.Settle();

    struct SChange
    {
        const char* what;
        std::function<void(QGroupBox&)> apply;
    };
    const SChange changes[] = {
        {"frame colour",
         [](QGroupBox& box) {
             QPalette palette = box.palette();
             palette.setColor(QPalette::Window, QColor(128, 0, 0));
             palette.setColor(QPalette::Dark, QColor(128, 0, 0));
             palette.setColor(QPalette::Light, QColor(0, 128, 0));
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
        change.apply(*shown.box);
        QApplication::processEvents();
        shown.box->repaint();
        QApplication::processEvents();
        EXPECT_EQ(cache.Drawings(), drawings + 1) << change.what;
        drawings = cache.Drawings();
        const QRect covered = kOverTheFrame & shown.box->rect();
        EXPECT_EQ(shown.Kept(cache, covered), shown.Own(covered)) << change.what;
    }
}

TEST(GroupBoxCacheTest, ACheckableBoxIsLeftOut)
{
    CCountingStyle style;
    SBoxWindow shown(&style);
    shown.box->setCheckable(true);
    CGroupBoxCache cache;
    cache.Attach(shown.box);
    cache.Cover(*shown.box, kOverTheFrame);
    shown.Settle();
    EXPECT_EQ(cache.Drawings(), 0);
    QPixmap pixmap(10, 10);
    QPainter painter(&pixmap);
    EXPECT_FALSE(cache.PaintCovered(*shown.box, painter, QPoint()));
}

} // namespace
