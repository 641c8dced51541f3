#pragma once

// The image list: the ten pictures of control/pictures, read by the shared picture reader
// (transparency applied, 16 x 16), as a common-controls ImageList of 32-bit pictures with
// their alpha and a mask. List position i holds picture i + 1.

#include "control/win32/UniqueObject.h"

namespace ruroviz::win32 {

// A new image list of the ten pictures; empty where the system could not make one (the
// tree then shows no pictures).
UniqueImageList CreatePictureList();

// The list position of picture `image` (1 to 10); I_IMAGENONE for any other number (a
// node without a picture).
int ListPositionOf(int image);

}  // namespace ruroviz::win32
