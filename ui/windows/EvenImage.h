#pragma once

class QImage;

// True when every pixel of `image` (of a 32-bit format) is the same as its first: such a picture
// is kept, or painted, as that one colour.
bool IsEvenImage(const QImage& image);
