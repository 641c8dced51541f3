// The ten pictures: their files follow the transparency rule every view loads them by,
// and the Qt image list applies it.

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <sstream>
#include <string>

#include "control/qt/Pictures.h"

namespace ruroviz::qt {
namespace {

// Two digits are always written, so 3 gives "picture03.xpm". With two digits the path and its
// terminator fill the 32 characters exactly; a longer index would be cut off. A missing file gives
// an empty string, which the caller checks.
std::string PictureFile(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "/control/pictures/picture%02d.xpm", index);
    std::ifstream file(std::string(RUROVIZ_SOURCE_DIR) + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool HasOpaqueMaskColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The colour is compared without its alpha byte. A transparent pixel may still carry
            // the grey, so it is skipped.
            if (qAlpha(pixel) != 0 && (pixel & 0xFFFFFF) == 0xC0C0C0) {
                return true;
            }
        }
    }
    return false;
}

int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    return count;
}

TEST(Pictures, BitmapsOnTheMaskColourAndIconsWithTheirOwnMask) {
    for (int index = 1; index <= kPictureCount; ++index) {
        const bool bitmap = index <= 3;
        const std::string file = PictureFile(index);
        ASSERT_FALSE(file.empty()) << index;
        // XPM values line: width, height, colours (16 at most), characters per pixel.
        EXPECT_NE(file.find(bitmap ? "\"16 16 " : "\"32 32 "), std::string::npos) << index;
        // For icons this holds whatever the file contains, because the grey is an ordinary colour
        // there. Only the bitmaps are required to list it.
        EXPECT_EQ(file.find("c #C0C0C0") != std::string::npos || !bitmap, true) << index;
        EXPECT_EQ(file.find("c None") != std::string::npos, !bitmap) << index;

        // The 32 by 32 icons must come out at the same 16 by 16 as the bitmaps.
        const QImage image = Picture(index).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(16, 16)) << index;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "a transparent corner, picture " << index;
        EXPECT_GT(OpaquePixels(image), 40) << index;
        if (bitmap) {
            EXPECT_FALSE(HasOpaqueMaskColour(image)) << index;
        }
    }
    // Indices run from 1 to kPictureCount; just outside either end there is a null picture instead
    // of a neighbour.
    EXPECT_TRUE(Picture(0).isNull());
    EXPECT_TRUE(Picture(kPictureCount + 1).isNull());
}

}  // namespace
}  // namespace ruroviz::qt
