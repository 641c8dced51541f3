#pragma once

// The image list's ten pictures (control/pictures), as every view draws them: 16 x 16
// pixels with the transparency rule of control/pictures/README.md applied. A view turns
// these pixels into its toolkit's pictures.

#include <string_view>

#include "control/XpmReader.h"

namespace ruroviz {

inline constexpr int kPictureCount = 10;
inline constexpr int kPictureSize = 16;  // pixels: every picture is drawn at 16 x 16

// The text of picture file `index` (1 to 10), compiled into the program.
std::string_view PictureText(int index);

// Picture `index` (1 to 10) at 16 x 16: pictures 1 to 3 with their mask colour made
// transparent, the icons scaled down. An empty picture for any other index.
const RgbaPicture& ImageListPicture(int index);

// `picture` with every pixel of colour `rgb` transparent.
RgbaPicture WithTransparentColour(RgbaPicture picture, std::uint32_t rgb);
// `picture` reduced to `size` x `size` by averaging each block of pixels (weighted by
// their opacity, so transparent pixels lend no colour). Its sides must be a multiple of
// `size`.
RgbaPicture ScaledDown(const RgbaPicture& picture, int size);

}  // namespace ruroviz
