#pragma once

#include <QColor>
#include <QRect>
#include <QtMath>

namespace yd {

// Window layouts are designed in twips; 15 twips make one device-independent pixel.
inline constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips)
{
    // Round half away from zero so that negative offsets mirror positive ones.
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

namespace colors {
inline const QColor red{255, 0, 0};
inline const QColor green{0, 192, 0};
inline const QColor blue{0, 0, 255};
inline const QColor darkBlue{0, 0, 192};
inline const QColor grey{128, 128, 128};
inline const QColor white{255, 255, 255};
inline const QColor recorderGreen{192, 255, 192};
// Behind the words that say whose voice a model reading is in: the machine's stays quiet.
inline const QColor lightGrey{224, 224, 224};
} // namespace colors

} // namespace yd
