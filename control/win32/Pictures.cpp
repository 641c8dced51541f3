#include "control/win32/Pictures.h"

#include <cstring>
#include <vector>

#include "control/Pictures.h"

namespace ruroviz::win32 {

namespace {

// A top-down 32-bit DIB section of the picture's pixels (0xAARRGGBB is the DIB's BGRA in
// memory), with straight alpha as icons have it: the image list blends it when it draws.
HBITMAP ColourBitmapOf(const RgbaPicture& picture) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * sizeof(std::uint32_t));
    return bitmap;
}

// The monochrome mask: set (transparent) where a pixel is less than half opaque, for
// drawing without alpha (older common controls, ILD_MASK).
HBITMAP MaskBitmapOf(const RgbaPicture& picture) {
    const int stride = ((picture.width + 15) / 16) * 2;  // words, as CreateBitmap wants
    std::vector<unsigned char> rows(static_cast<std::size_t>(stride * picture.height), 0);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (AlphaOf(picture.At(x, y)) < 128) {
                rows[static_cast<std::size_t>(y * stride + x / 8)] |=
                    static_cast<unsigned char>(0x80 >> (x % 8));
            }
        }
    }
    return CreateBitmap(picture.width, picture.height, 1, 1, rows.data());
}

}  // namespace

UniqueImageList CreatePictureList() {
    UniqueImageList list(
        ImageList_Create(kPictureSize, kPictureSize, ILC_COLOR32 | ILC_MASK, kPictureCount, 0));
    if (!list) {
        return list;
    }
    for (int index = 1; index <= kPictureCount; ++index) {
        const RgbaPicture& picture = ImageListPicture(index);
        // The list keeps copies of the bitmaps ("ImageList_Add", Microsoft Learn).
        const UniqueBitmap colour(ColourBitmapOf(picture));
        const UniqueBitmap mask(MaskBitmapOf(picture));
        ImageList_Add(list.Get(), colour.Get(), mask.Get());
    }
    return list;
}

int ListPositionOf(int image) {
    return image >= 1 && image <= kPictureCount ? image - 1 : I_IMAGENONE;
}

}  // namespace ruroviz::win32
