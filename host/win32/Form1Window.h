#pragma once

// The Win32 window of Form1: the fixed dialog titled as Form1 says ("Ruroviz", or
// "Ruroviz - " and the source's name) with a client area of
// 11160 x 7710 twips at the screen's resolution (744 x 514 pixels at 96 dpi), no minimise
// or maximise box, the close box, no taskbar button (it is owned by a hidden window), and
// centred on the screen, frame included; the four command buttons and Zevudar1 at their
// twip places, in tab order, with the dialog manager's keys (Tab, access keys, Enter on
// a focused button). The window's logic is Form1's; this class lays it out and relays
// the buttons. "Be&enden" and the close box end the program.

#include <windows.h>

#include <exception>
#include <vector>

#include "control/HostToolkit.h"
#include "control/win32/TreeViewControl.h"
#include "control/win32/UniqueObject.h"
#include "host/ErrorReport.h"
#include "host/Form1.h"
#include "host/Form1Layout.h"

namespace ruroviz::win32 {

// The control id of button `index` of the btnCommand array, and of Zevudar1. Clear of
// IDOK and IDCANCEL, which the dialog manager sends for Enter and Escape.
inline constexpr int kButtonIdBase = 1000;
inline constexpr int kZevudar1Id = 1100;

// A twips rectangle in pixels at `dpi`.
RECT PixelRectOf(const form1::Rect& twips, int dpi);

// Where a window of `width` x `height` pixels (its frame included) opens on the work area
// `area`: centred, and where it is larger, at the area's top left corner, title bar visible.
POINT CentredPlace(const RECT& area, int width, int height);

class Form1Window {
  public:
    // Creates the window, hidden. `form` and `toolkit` (the one Form1 uses) must outlive
    // it; errors of a command are shown through `toolkit`.
    Form1Window(Form1& form, HostToolkit& toolkit, HINSTANCE instance);
    ~Form1Window();
    Form1Window(const Form1Window&) = delete;
    Form1Window& operator=(const Form1Window&) = delete;

    HWND Handle() const { return window_.Get(); }
    HWND Owner() const { return owner_.Get(); }
    HWND Zevudar1() const { return zevudar1_; }
    TreeViewControl& Tree() const;
    // The button of the btnCommand array with `index`; nullptr for an unused index.
    HWND btnCommand(int index) const;
    // The buttons and the tree in tab order.
    std::vector<HWND> TabOrder() const;
    int Dpi() const { return dpi_; }

    void Show(int showCommand);
    // The dialog manager's keys for this window; true where it took the message.
    bool HandleDialogMessage(MSG& message);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void Layout(int dpi);
    void ApplyButtonFont(int dpi);
    void Centre();
    void OnCommand(int id);
    void ShowFocusedButtonOnly();
    void Click(int index);

    Form1& form_;
    HostToolkit& toolkit_;
    UniqueWindow owner_;
    HWND zevudar1_ = nullptr;  // the window's children: destroyed with it
    std::vector<std::pair<int, HWND>> buttons_;
    UniqueFont buttonFont_;
    HWND lastFocus_ = nullptr;  // the focus when the window last lost the activation
    int dpi_ = 96;
    // Last, so that it is destroyed first, while its procedure can still use the rest.
    UniqueWindow window_;
};

// Sees each message before the dialog manager; true where it took it.
using MessageFilter = std::function<bool(MSG&)>;

// Runs the message loop of `window` until the program ends; the exit code.
int RunMessageLoop(Form1Window& window, const MessageFilter& before = {});

}  // namespace ruroviz::win32
