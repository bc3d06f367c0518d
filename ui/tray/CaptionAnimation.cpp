/*
 * Moves a small topmost bar across the screen and holds the caller in a nested event loop until it
 * arrives. An animation supplies the progress from 0 to 1, and CaptionAt turns each value into the
 * bar's rectangle.
 */
#include "ui/tray/CaptionAnimation.h"

#include <QEventLoop>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>

namespace {

constexpr int kCaptionHeight = 20;

// The flying caption: a frameless bar in the desktop's highlight colour.
class CCaptionBar : public QWidget
{
public:
    CCaptionBar()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::Shadow));
        // An outline one pixel wide is drawn one pixel beyond the rectangle's right and bottom,
        // hence the smaller size.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The cast cuts toward zero, so half a unit is added in the direction of travel to round to the
// nearest. At 0.25, 0 to 10 gives 3 and 10 to 0 gives 7.
int Between(int from, int to, double progress)
{
    return from + static_cast<int>((to - from) * progress + (to >= from ? 0.5 : -0.5));
}

} // namespace

QRect CCaptionAnimation::CaptionAt(const QRect& from, const QRect& to, double progress)
{
    // Progress outside the range is held at the ends, so the bar never overshoots either
    // rectangle.
    const double p = progress < 0 ? 0 : (progress > 1 ? 1 : progress);
    const int left = Between(from.left(), to.left(), p);
    const int top = Between(from.top(), to.top(), p);
    const int width = std::max(1, Between(from.width(), to.width(), p));
    // A caption is a bar at the top of its rectangle, never taller than the rectangle.
    const int height =
        std::max(1, std::min(kCaptionHeight, Between(from.height(), to.height(), p)));
    return QRect(left, top, width, height);
}

void CCaptionAnimation::Fly(const QRect& from, const QRect& to, int milliseconds)
{
    if (milliseconds <= 0 || !from.isValid() || !to.isValid()) {
        return;
    }
    CCaptionBar bar;
    bar.setGeometry(CaptionAt(from, to, 0));
    bar.show();

    QVariantAnimation flight;
    flight.setStartValue(0.0);
    flight.setEndValue(1.0);
    flight.setDuration(milliseconds);
    // Capturing by reference works because the loop below keeps this function's locals alive for
    // the whole flight.
    QObject::connect(&flight, &QVariantAnimation::valueChanged, &bar, [&](const QVariant& value) {
        bar.setGeometry(CaptionAt(from, to, value.toDouble()));
    });
    QEventLoop loop;
    QObject::connect(&flight, &QVariantAnimation::finished, &loop, &QEventLoop::quit);
    flight.start();
    // Input waits until the caption has landed, as it does for the desktop's own effect.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    bar.hide();
}
