#pragma once

// The image list: the ten pictures of control/pictures, each as a 16 x 16 pixmap.

#include <QPixmap>

namespace ruroviz::qt {

inline constexpr int kPictureCount = 10;
inline constexpr int kPictureSize = 16;  // pixels: every picture is drawn at 16 x 16

// Picture `index` (1-based) at 16 x 16 with its transparency applied; a null pixmap for an
// index outside 1 to 10 (a node without a picture). Needs a QGuiApplication.
const QPixmap& Picture(int index);

}  // namespace ruroviz::qt
