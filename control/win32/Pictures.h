#pragma once

// The image list: the ten pictures of control/pictures, read by the shared picture reader
// (transparency applied, 16 x 16), as a common-controls ImageList of 32-bit pictures with
// their alpha and a mask. List position i holds picture i + 1.

#include <windows.h>
// The common controls need <windows.h> first.
#include <commctrl.h>

namespace ruroviz::win32 {

// A new image list of the ten pictures; the caller destroys it (ImageList_Destroy).
HIMAGELIST CreatePictureList();

// The list position of picture `image` (1 to 10); I_IMAGENONE for any other number (a
// node without a picture).
int ListPositionOf(int image);

}  // namespace ruroviz::win32
