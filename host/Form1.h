#pragma once

// Form1, the host window's logic without a toolkit: it holds the control Zevudar1, is
// its container (run mode, the ambient font "MS Sans Serif" 8.25), restores the saved
// design when it creates the control, and answers the four command buttons. A front end
// lays out the window from Form1Layout.h, attaches its view to Zevudar1.Tree(), and calls
// btnCommand_Click with the pressed button's index.

#include <functional>
#include <string>
#include <string_view>

#include "control/ContainerSite.h"
#include "control/HostToolkit.h"
#include "control/Zevudar.h"
#include "sysinfo/SystemServices.h"
#include "tree/Font.h"

namespace ruroviz {

class Form1 : public ContainerSite {
  public:
    using PropertyChangedListener = std::function<void(std::string_view PropertyName)>;

    // Creates Zevudar1 (which builds the tree), restores the stored design and sizes the
    // control to its place in the window. A failure reaches the caller.
    Form1(HostToolkit& toolkit, SystemServices& services);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // The button array btnCommand: 0 rebuilds the tree (hourglass meanwhile), 2 shows the
    // clicked node's data, 4 the About box, 5 ends the program. Other indexes do nothing.
    // Errors of the control reach the caller (the pointer is set back all the same).
    void btnCommand_Click(int Index);

    // The text of the "Eigenschaften" box for the control's current selected-node texts.
    std::string InformationText() const;

    // Where the control's property notices go (the front end may mark a redraw); none by
    // default.
    void SetPropertyChangedListener(PropertyChangedListener listener);

    // ContainerSite
    FontDescription AmbientFont() const override;
    bool UserMode() const override { return true; }
    void PropertyChanged(std::string_view PropertyName) override;

  private:
    HostToolkit& toolkit_;
    PropertyChangedListener listener_;

  public:
    // Declared after what the control's creation may use.
    Zevudar Zevudar1;
};

}  // namespace ruroviz
