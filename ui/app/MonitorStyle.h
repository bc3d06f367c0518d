#pragma once

#include <QProxyStyle>

// The desktop's style, without the image format plugins at start. Qt reads a picture of its
// own (a PNG in its resources) through an image reader that first loads every image format
// plugin, and the SVG library with them, to ask each whether it reads the file: about 400 KiB
// held for the whole run. Two such pictures come up at start: the menu bar's overflow arrows,
// drawn here instead, and the Fusion style's group box frame, read here once with the PNG
// reader alone into the pixmap cache where the style looks first.
class CMonitorStyle : public QProxyStyle
{
public:
    CMonitorStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // The overflow button's arrows, drawn at this size.
    static constexpr int kIconSize = 16;
};
