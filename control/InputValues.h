#pragma once

// The values the tree's mouse and keyboard events carry, for every view: shift bits
// (1 Shift, 2 Ctrl, 4 Alt), mouse-button bits (1 left, 2 right, 4 middle) and lengths in
// twips (1440 a logical inch). Key codes are Windows' virtual-key codes (WinUser.h VK_*).

#include <cstdint>

namespace ruroviz {

inline constexpr std::int16_t kShiftMask = 1;
inline constexpr std::int16_t kCtrlMask = 2;
inline constexpr std::int16_t kAltMask = 4;
inline constexpr std::int16_t kLeftButton = 1;
inline constexpr std::int16_t kRightButton = 2;
inline constexpr std::int16_t kMiddleButton = 4;
inline constexpr double kTwipsPerInch = 1440.0;

inline float PixelsToTwips(double pixels, double dotsPerInch) {
    return static_cast<float>(pixels * kTwipsPerInch / dotsPerInch);
}
inline int TwipsToPixels(double twips, double dotsPerInch) {
    return static_cast<int>(twips * dotsPerInch / kTwipsPerInch + 0.5);
}
inline double TwipsToPixelsExact(double twips, double dotsPerInch) {
    return twips * dotsPerInch / kTwipsPerInch;
}

}  // namespace ruroviz
