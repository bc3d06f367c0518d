#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

class QPainter;

// Numbers of the pictures drawn in code.
namespace artwork {
constexpr unsigned IDI_ACTIVE = 128; // two computers joined by blue and green blocks
constexpr unsigned IDI_IDLE = 130;   // the same with the two blue blocks red
constexpr unsigned IDB_LOGO = 153;   // the program's name, 235 x 75
constexpr unsigned IDC_HAND = 154;   // a pointing hand
} // namespace artwork

// The program's icons, logo and cursor, painted with QPainter so that they stay sharp on a
// high-density screen.
class CArtwork
{
public:
    // Icon 128 or 130, drawn at any size and offered at 16, 32, 64 and 128 pixels; a null icon
    // for any other number.
    static QIcon Icon(unsigned id);
    static constexpr int kIconSizes[] = {16, 32, 64, 128};
    // One size of icon 128 or 130; a null pixmap for any other number.
    static QPixmap IconPixmap(unsigned id, int size);
    // Paints icon 128 or 130 into a square of `size` pixels of any paint device (a pixmap, an
    // SVG file); false for any other number.
    static bool PaintIcon(unsigned id, QPainter& painter, int size);
    // The logo, 235 x 75 logical pixels at the given pixel ratio.
    static QPixmap Logo(qreal devicePixelRatio = 1.0);
    static constexpr int kLogoWidth = 235;
    static constexpr int kLogoHeight = 75;
    // The hand cursor, hot spot at the fingertip.
    static QCursor HandCursor();
    static constexpr int kHandHotSpotX = 12;
    static constexpr int kHandHotSpotY = 1;
};
