#pragma once

// What Form1's windows tell the X11 window manager before they are mapped, and the one thing
// they ask of it. A window manager reads a client's wishes when it starts to manage the
// window, at its map: a state asked for afterwards by a client message reaches a taskbar only
// after the taskbar has listed the window. So every fact here is a property written on the
// unmapped window.
//
// Only Qt's xcb platform has a window manager to tell; elsewhere (the offscreen platform of
// the tests, Wayland) every call does nothing and FrameExtents answers nothing.

#include <QMargins>
#include <QWindow>
#include <chrono>
#include <optional>

namespace ruroviz::qt::wm {

// Adds _NET_WM_STATE_SKIP_TASKBAR to the window's _NET_WM_STATE (Qt merges its own states,
// such as the modal one, into that property when it maps the window).
void SetNoTaskbarEntry(QWindow& window);

// _MOTIF_WM_HINTS, the decoration hints every X11 window manager reads: a fixed frame that
// can be moved and closed; border, title bar and window menu; no resize handles, no
// minimise and no maximise box.
void SetCloseBoxOnly(QWindow& window);

// The frame the window manager is going to put around the unmapped window, in the window's
// device-independent pixels (rounded up): asked for with _NET_REQUEST_FRAME_EXTENTS and read
// back from _NET_FRAME_EXTENTS. Nothing where no running window manager offers that request,
// or where it has not answered within `wait`.
std::optional<QMargins> FrameExtents(QWindow& window, std::chrono::milliseconds wait);

}  // namespace ruroviz::qt::wm
