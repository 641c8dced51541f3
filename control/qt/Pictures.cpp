#include "control/qt/Pictures.h"

#include <QBitmap>
#include <QColor>
#include <QImage>
#include <array>

namespace ruroviz::qt {

namespace {

#include "control/pictures/picture01.xpm"
#include "control/pictures/picture02.xpm"
#include "control/pictures/picture03.xpm"
#include "control/pictures/picture04.xpm"
#include "control/pictures/picture05.xpm"
#include "control/pictures/picture06.xpm"
#include "control/pictures/picture07.xpm"
#include "control/pictures/picture08.xpm"
#include "control/pictures/picture09.xpm"
#include "control/pictures/picture10.xpm"

// Pictures 1 to 3 are bitmaps on the image list's mask colour, light grey 192/192/192;
// every pixel of that colour is transparent. 4 to 10 are icons with their own mask (XPM
// "None"). See control/pictures/README.md.
constexpr int kLastMaskedBitmap = 3;
const QColor kMaskColour(0xC0, 0xC0, 0xC0);

const char* const* XpmOf(int index) {
    static constexpr std::array<const char* const*, kPictureCount> kXpm = {
        picture01, picture02, picture03, picture04, picture05,
        picture06, picture07, picture08, picture09, picture10};
    return kXpm[static_cast<std::size_t>(index - 1)];
}

QPixmap Load(int index) {
    QImage image(XpmOf(index));
    if (index <= kLastMaskedBitmap) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        const QRgb mask = kMaskColour.rgb();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0xFFFFFFu) == (mask & 0xFFFFFFu)) {
                    line[x] = 0;
                }
            }
        }
    }
    if (image.width() != kPictureSize || image.height() != kPictureSize) {
        image = image.scaled(kPictureSize, kPictureSize, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    return QPixmap::fromImage(image);
}

}  // namespace

const QPixmap& Picture(int index) {
    static const QPixmap kNone;
    if (index < 1 || index > kPictureCount) {
        return kNone;
    }
    static const std::array<QPixmap, kPictureCount> kPictures = [] {
        std::array<QPixmap, kPictureCount> pictures;
        for (int i = 1; i <= kPictureCount; ++i) {
            pictures[static_cast<std::size_t>(i - 1)] = Load(i);
        }
        return pictures;
    }();
    return kPictures[static_cast<std::size_t>(index - 1)];
}

}  // namespace ruroviz::qt
