#pragma once

// A host that costs nothing for the control's measurements: a site in user mode with the
// default font whose notices are only kept from being optimised away, and a toolkit whose
// boxes are answered "OK" unseen and whose pointer and end do nothing.

#include <benchmark/benchmark.h>

#include <string_view>

#include "control/ContainerSite.h"
#include "control/HostToolkit.h"

namespace ruroviz::bench {

class QuietSite final : public ContainerSite {
  public:
    FontDescription AmbientFont() const override { return {}; }
    bool UserMode() const override { return true; }
    void PropertyChanged(std::string_view name) override { benchmark::DoNotOptimize(name); }
};

class QuietToolkit final : public HostToolkit {
  public:
    MessageResult ShowMessageBox(const MessageBoxRequest&) override { return MessageResult::Ok; }
    void SetMousePointer(int) override {}
    void End() override {}
};

}  // namespace ruroviz::bench
