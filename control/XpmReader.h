#pragma once

// Reads a picture in the XPM text format (XPM 3, which is also C source): the quoted
// strings in order give the values line ("width height colours characters-per-pixel"),
// the colour table and the pixel rows. Colours are "#RRGGBB" or "None" (transparent).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ruroviz {

// Pixels row by row from the top, each 0xAARRGGBB (alpha 0: transparent).
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

inline constexpr std::uint32_t kOpaque = 0xFF000000u;
inline std::uint32_t AlphaOf(std::uint32_t pixel) { return pixel >> 24; }
inline std::uint32_t RgbOf(std::uint32_t pixel) { return pixel & 0xFFFFFFu; }

class PictureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses `text`; `name` names the picture in an error ("reading picture <name>: ...").
RgbaPicture ReadXpm(std::string_view text, std::string_view name);

}  // namespace ruroviz
