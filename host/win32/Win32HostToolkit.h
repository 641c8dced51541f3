#pragma once

// The host's toolkit services on Win32: the modal message box (MessageBoxW, owned by the
// window, with the request's title, icon and buttons), the window's mouse pointer, and
// ending the program.

#include <windows.h>

#include "control/HostToolkit.h"

namespace ruroviz::win32 {

// MessageBoxW's type flags for a request: its buttons (MB_OK ... MB_RETRYCANCEL) and icon
// (MB_ICONERROR, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONINFORMATION), modal to the
// owner.
UINT MessageBoxTypeOf(const MessageBoxRequest& request);
// The button MessageBoxW answered (IDOK = 1 ... IDNO = 7); Ok for anything else.
MessageResult ResultOf(int answer);

class Win32HostToolkit final : public HostToolkit {
  public:
    // The window that owns the boxes, shows the pointer and closes at the end; none: the
    // boxes have no owner.
    void SetWindow(HWND window) { window_ = window; }

    MessageResult ShowMessageBox(const MessageBoxRequest& request) override;
    // kPointerHourglass shows the wait cursor until kPointerDefault. A rebuild runs
    // without the message loop turning, so the cursor stays until it is set back.
    void SetMousePointer(int pointer) override;
    // Closes the window and leaves the message loop.
    void End() override;

    bool WaitCursorShown() const { return waiting_; }

  private:
    HWND window_ = nullptr;
    bool waiting_ = false;
};

}  // namespace ruroviz::win32
