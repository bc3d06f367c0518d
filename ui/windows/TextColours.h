#pragma once

#include <QColor>

// The two text colours of the windows' headings: dark red for the group boxes, dark blue for
// the captions and the notes.
namespace text_colours {

inline const QColor kDarkRed(100, 0, 0);
inline const QColor kDarkBlue(0, 0, 100);

} // namespace text_colours
