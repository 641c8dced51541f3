// The window-manager calls where Qt is built without its xcb platform: there is no X11
// window manager to tell, so each does nothing (host/qt/x11/WindowManager.cpp is the X11
// one).

#include "host/qt/WindowManager.h"

namespace ruroviz::qt::wm {

void SetNoTaskbarEntry(QWindow&) {}

void SetCloseBoxOnly(QWindow&) {}

std::optional<QMargins> FrameExtents(QWindow&, std::chrono::milliseconds) { return std::nullopt; }

}  // namespace ruroviz::qt::wm
