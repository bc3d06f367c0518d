#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <map>

class QGroupBox;

// Paints group boxes from a picture of their frame and title, drawn again only when their look
// changes. A value label that gets a new text repaints the group box beneath it, and the styles
// lay out the title and look up the frame's image (with its file time, in local time) on every
// paint: on each reading that cost more than the labels themselves.
class CGroupBoxCache : public QObject
{
    Q_OBJECT

public:
    explicit CGroupBoxCache(QObject* parent = nullptr);

    // `box` is painted from its picture from now on; a checkable box, whose look follows the
    // mouse, is left to paint itself.
    void Attach(QGroupBox* box);

    // How many times a box's picture was drawn (for tests).
    int Drawings() const { return drawings; }
    // The picture of `box` as it looks now (frame and title on a transparent ground), or null
    // until it is drawn.
    const QPixmap* Picture(const QGroupBox& box) const;

signals:
    // A new picture of `box` was drawn.
    void Drawn(const QGroupBox* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SPicture
    {
        QPixmap pixmap;
        QString title;
        bool queued = false; // a drawing is on its way
    };

    bool IsCurrent(const QGroupBox& box, const SPicture& picture) const;
    void QueueDrawing(QGroupBox& box);
    void Draw(QGroupBox& box, SPicture& picture);

    std::map<const QObject*, SPicture> pictures;
    const QObject* drawing = nullptr; // the box whose own painting is being recorded
    int drawings = 0;
};
