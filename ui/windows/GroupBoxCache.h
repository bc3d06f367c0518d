#pragma once

#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <map>

class QGroupBox;
class QPainter;

// Keeps, for each group box, a picture of the part of it that the value panels cover, drawn
// again only when the box's look changes. A panel is opaque, so it paints what lies beneath its
// values itself; the styles lay out the title and look up the frame's image (with its file
// time, in local time) on every paint, which on each reading cost more than the values. Only the
// covered part is kept, and only one pixel of it where every pixel is the same (the inside of a
// frame, as most styles draw it, empty or evenly tinted): the box paints itself when it is
// exposed.
class CGroupBoxCache : public QObject
{
    Q_OBJECT

public:
    explicit CGroupBoxCache(QObject* parent = nullptr);

    // `box`'s covered part is kept from now on; a checkable box, whose look follows the mouse,
    // is left out.
    void Attach(QGroupBox* box);
    // `area` of `box` (in the box's coordinates) lies under a panel from now on.
    void Cover(const QGroupBox& box, const QRect& area);

    // Paints the covered part of `box` as it looks now (the box without its background or
    // children) with the box's top left at `boxOrigin`; false, painting nothing, until its
    // picture is drawn.
    bool PaintCovered(const QGroupBox& box, QPainter& painter, const QPoint& boxOrigin) const;

    // How many times a box's picture was drawn, and the bytes of the pictures kept (for tests).
    int Drawings() const { return drawings; }
    qsizetype KeptBytes() const;

signals:
    // A new picture of `box` was drawn.
    void Drawn(const QGroupBox* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SPicture
    {
        QRect covered;
        QPixmap pixmap;    // the covered part, or its one pixel when `even`
        bool even = false; // every pixel of the covered part is the same
        bool drawn = false;
        QSize size;
        qreal ratio = 0;
        QString title;
        bool queued = false; // a drawing is on its way
    };

    bool IsCurrent(const QGroupBox& box, const SPicture& picture) const;
    void QueueDrawing(QGroupBox& box);
    void Draw(QGroupBox& box, SPicture& picture);

    std::map<const QObject*, SPicture> pictures;
    int drawings = 0;
};
