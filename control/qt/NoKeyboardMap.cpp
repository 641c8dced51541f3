// Where Qt is built without its xcb platform: no keyboard map is read (the X11 one is
// control/qt/x11/KeyboardMap.cpp); keys are coded from Qt's key and their place.

#include "control/qt/Input.h"

namespace ruroviz::qt {

std::unique_ptr<KeyboardMap> MakeDisplayKeyboardMap() { return nullptr; }

}  // namespace ruroviz::qt
