#pragma once

// Zevudar as a window class any Win32 dialog or window can host ("Zevudar"): a child
// window holding the common controls' TreeView over the control's tree, the tree at the
// window's top-left corner taking its whole size, and the control sized (in twips) as the
// window is sized. The control stays the headless Zevudar; this window holds no state of
// its own beyond what the tree view draws. It passes the focus and tab stops on to the
// tree (WS_EX_CONTROLPARENT), so the dialog manager's Tab key reaches it. A failure inside
// an event handler is shown through the control's host toolkit (a critical box titled as
// the top-level window, with the error's report text) unless the host sets a handler of
// its own (TreeViewControl::SetErrorHandler).

#include <windows.h>

#include "control/win32/TreeViewControl.h"

namespace ruroviz {
class Zevudar;
}

namespace ruroviz::win32 {

inline constexpr wchar_t kZevudarClassName[] = L"Zevudar";

// Registers the window class (once per module; again is harmless) and the common
// controls it uses. False where the system refused.
bool RegisterZevudarClass(HINSTANCE instance);

// A Zevudar window over `control` (which must outlive it), a child of `parent` with the
// control id `id`, at `pixels` in the parent's client area. Where it or its tree view
// cannot be made, a std::runtime_error names the call, the window class and the system's
// reason.
HWND CreateZevudarWindow(HWND parent, int id, const RECT& pixels, Zevudar& control);

// The tree view of a Zevudar window; nullptr for any other window.
TreeViewControl* TreeViewOf(HWND zevudarWindow);

}  // namespace ruroviz::win32
