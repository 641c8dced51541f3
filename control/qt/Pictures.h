#pragma once

// The image list: the ten pictures of control/pictures, each as a 16 x 16 pixmap read
// by the shared picture reader.

#include <QPixmap>

#include "control/Pictures.h"

namespace ruroviz::qt {

using ruroviz::kPictureCount;
using ruroviz::kPictureSize;

// Picture `index` (1-based) at 16 x 16 with its transparency applied; a null pixmap for an
// index outside 1 to 10 (a node without a picture). Needs a QGuiApplication.
const QPixmap& Picture(int index);

}  // namespace ruroviz::qt
