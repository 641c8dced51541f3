#pragma once

// Tasks for the window's thread from any other: a message-only window whose messages carry
// them, so that the message loop runs each in turn (the thread that waits for a program
// hands its end over this way). A task's failure is shown through the toolkit, as a
// command's; tasks still queued when it goes are dropped.

#include <windows.h>

#include "control/HostToolkit.h"
#include "control/win32/UniqueObject.h"
#include "host/CommandSource.h"

namespace ruroviz::win32 {

class WindowPost {
  public:
    WindowPost(HINSTANCE instance, HostToolkit& toolkit);
    ~WindowPost();
    WindowPost(const WindowPost&) = delete;
    WindowPost& operator=(const WindowPost&) = delete;

    // Valid while this object lives.
    PostToWindow Poster();
    HWND Handle() const { return window_.Get(); }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HostToolkit& toolkit_;
    UniqueWindow window_;  // message-only
};

}  // namespace ruroviz::win32
