#pragma once

// The services of the host's user-interface toolkit that the control and the host window
// use: the modal message box, the window's mouse pointer and ending the program. A front
// end implements them over its toolkit; tests record them.

#include "tree/MessageBox.h"

namespace ruroviz {

// Mouse pointer numbers (the MousePointer constants vbDefault and vbHourglass).
inline constexpr int kPointerDefault = 0;
inline constexpr int kPointerHourglass = 11;

class HostToolkit : public MessageBoxService {
  public:
    // Shows `pointer` (kPointerDefault, kPointerHourglass) over the host's window.
    virtual void SetMousePointer(int pointer) = 0;
    // Ends the program at once: every window closes. Returns to the caller, which then
    // does nothing more; the toolkit leaves its event loop.
    virtual void End() = 0;
};

}  // namespace ruroviz
