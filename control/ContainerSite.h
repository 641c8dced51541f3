#pragma once

// What the control asks of the container it is placed on: the ambient font a new control
// takes, whether the container's host is being designed or runs, and the notice that one
// of the control's properties has changed (so the container can mark its state dirty and
// save it).

#include <string_view>

#include "tree/Font.h"

namespace ruroviz {

class ContainerSite {
  public:
    virtual ~ContainerSite() = default;

    // The container's font: what the control takes where no font was saved.
    virtual FontDescription AmbientFont() const = 0;
    // True while the container's host runs, false while it is being designed. Read anew
    // each time it matters.
    virtual bool UserMode() const = 0;
    // The control's property named `PropertyName` has changed.
    virtual void PropertyChanged(std::string_view PropertyName) = 0;
};

}  // namespace ruroviz
