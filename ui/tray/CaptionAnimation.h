#pragma once

#include <QRect>

// A window caption flying from one rectangle to another: a small frameless bar that moves and
// changes size between them, then goes. Returns when the flight is over.
class CCaptionAnimation
{
public:
    static void Fly(const QRect& from, const QRect& to, int milliseconds);

    // The caption's rectangle at `progress` (0 to 1) of the flight.
    static QRect CaptionAt(const QRect& from, const QRect& to, double progress);
};
