/*
 * Turns the shared reader's pictures into pixmaps on first use and hands out references to them,
 * so that drawing a node converts nothing.
 */
#include "control/qt/Pictures.h"

#include <QImage>
#include <array>

#include "control/Pictures.h"

namespace ruroviz::qt {

namespace {

// The shared reader's pixels (transparency applied, 16 x 16) as a pixmap.
QPixmap Load(int index) {
    const RgbaPicture& picture = ImageListPicture(index);
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y) {
        // QRgb and Format_ARGB32 have the same 32-bit layout, so a pixel is stored without
        // conversion.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            line[x] = picture.At(x, y);  // 0xAARRGGBB, as QRgb
        }
    }
    return QPixmap::fromImage(image);
}

}  // namespace

const QPixmap& Picture(int index) {
    static const QPixmap kNone;
    if (index < 1 || index > kPictureCount) {
        return kNone;
    }
    // Built inside the function because a pixmap needs the running QGuiApplication, which does not
    // exist yet during static initialisation.
    static const std::array<QPixmap, kPictureCount> kPictures = [] {
        std::array<QPixmap, kPictureCount> pictures;
        for (int i = 1; i <= kPictureCount; ++i) {
            pictures[static_cast<std::size_t>(i - 1)] = Load(i);
        }
        return pictures;
    }();
    // Indexes are 1-based, slots 0-based: picture 1 is in slot 0.
    return kPictures[static_cast<std::size_t>(index - 1)];
}

}  // namespace ruroviz::qt
