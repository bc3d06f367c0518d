#pragma once

#include <QIconEngine>

// Icon 128 or 130 drawn at whatever size is asked for, so that an icon keeps no pixmaps: the
// window icons, the tray icon and their copies would otherwise each hold every size in memory
// for as long as the program runs.
class CArtworkIconEngine : public QIconEngine
{
public:
    explicit CArtworkIconEngine(unsigned id);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    unsigned id;
};
