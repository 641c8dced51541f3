/*
 * Turns the compiled-in XPM texts into small pixel pictures, all at the first request for a valid
 * index, and keeps them from then on. Load parses a text, clears the mask colour where the picture
 * needs it, and then shrinks it. That order matters: once the grey background is transparent it
 * has no weight in the averages and cannot tint the edges. A pixel is one 32-bit word with the
 * opacity in its top byte and three colour bytes below.
 */
#include "control/Pictures.h"

#include <array>
#include <string>

namespace ruroviz {

namespace {

// Pictures 1 to 3 are bitmaps on the image list's mask colour, light grey 192/192/192;
// 4 to 10 are icons with their own mask (XPM "None").
constexpr int kLastMaskedBitmap = 3;
constexpr std::uint32_t kMaskColour = 0xC0C0C0u;

RgbaPicture Load(int index) {
    const std::string name =
        "picture" + std::string(index < 10 ? "0" : "") + std::to_string(index) + ".xpm";
    RgbaPicture picture = ReadXpm(PictureText(index), name);
    if (index <= kLastMaskedBitmap) {
        picture = WithTransparentColour(std::move(picture), kMaskColour);
    }
    // A picture already at the target size is left as it is. Any other must have sides that are
    // multiples of 16, or ScaledDown throws.
    if (picture.width != kPictureSize || picture.height != kPictureSize) {
        picture = ScaledDown(picture, kPictureSize);
    }
    return picture;
}

}  // namespace

const RgbaPicture& ImageListPicture(int index) {
    static const RgbaPicture kNone;
    // Tested before the pictures are built, so a wrong index neither loads anything nor reaches
    // the array.
    if (index < 1 || index > kPictureCount) {
        return kNone;
    }
    // Built once, and the language makes other threads wait meanwhile. If one picture throws, none
    // are kept and the next call starts over.
    static const std::array<RgbaPicture, kPictureCount> kPictures = [] {
        std::array<RgbaPicture, kPictureCount> pictures;
        for (int i = 1; i <= kPictureCount; ++i) {
            pictures[static_cast<std::size_t>(i - 1)] = Load(i);
        }
        return pictures;
    }();
    return kPictures[static_cast<std::size_t>(index - 1)];
}

RgbaPicture WithTransparentColour(RgbaPicture picture, std::uint32_t rgb) {
    for (auto& pixel : picture.pixels) {
        if (AlphaOf(pixel) != 0 && RgbOf(pixel) == rgb) {
            // Zero clears the colour as well as the opacity.
            pixel = 0;
        }
    }
    return picture;
}

RgbaPicture ScaledDown(const RgbaPicture& picture, int size) {
    if (size <= 0 || picture.width % size != 0 || picture.height % size != 0) {
        throw PictureError("scaling a " + std::to_string(picture.width) + " x " +
                           std::to_string(picture.height) + " picture to " + std::to_string(size) +
                           " x " + std::to_string(size) + ": not a whole multiple");
    }
    // Each target pixel covers a block of fx by fy source pixels: a 32 x 32 picture reduced to 16
    // gives 2 x 2 blocks, so n is 4.
    const int fx = picture.width / size;
    const int fy = picture.height / size;
    const auto n = static_cast<std::uint32_t>(fx * fy);
    RgbaPicture scaled;
    scaled.width = size;
    scaled.height = size;
    scaled.pixels.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint32_t alpha = 0;
            std::array<std::uint32_t, 3> colour{};
            for (int dy = 0; dy < fy; ++dy) {
                for (int dx = 0; dx < fx; ++dx) {
                    const std::uint32_t pixel = picture.At(x * fx + dx, y * fy + dy);
                    const std::uint32_t a = AlphaOf(pixel);
                    alpha += a;
                    for (int c = 0; c < 3; ++c) {
                        colour[static_cast<std::size_t>(c)] +=
                            ((pixel >> (16 - 8 * c)) & 0xFFu) * a;
                    }
                }
            }
            std::uint32_t pixel = 0;
            // A block without any opacity stays 0, which also avoids dividing by zero below.
            if (alpha != 0) {
                // Opacity is averaged over all n pixels, colour only over the opacity found, both
                // rounded to nearest. With two opaque pixels of channel value 200 and two
                // transparent ones, alpha is 510: the opacity becomes (510 + 2) / 4 = 128, and the
                // channel (102000 + 255) / 510 = 200, not 100.
                pixel = ((alpha + n / 2) / n) << 24;
                for (int c = 0; c < 3; ++c) {
                    pixel |= ((colour[static_cast<std::size_t>(c)] + alpha / 2) / alpha)
                             << (16 - 8 * c);
                }
            }
            scaled.pixels.push_back(pixel);
        }
    }
    return scaled;
}

}  // namespace ruroviz
