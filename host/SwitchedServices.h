#pragma once

// System services that answer from whichever services the window shows right now: the
// control is created once, over these, and a source that reads a new snapshot on each
// refresh switches what they forward to. Every call is passed on as it is.

#include <memory>
#include <utility>

#include "sysinfo/ForwardingServices.h"

namespace ruroviz {

class SwitchedServices final : public ForwardingServices {
  public:
    explicit SwitchedServices(std::shared_ptr<SystemServices> current)
        : current_(std::move(current)) {}

    void Switch(std::shared_ptr<SystemServices> current) { current_ = std::move(current); }
    const std::shared_ptr<SystemServices>& Current() const { return current_; }

  protected:
    SystemServices& Target() const override { return *current_; }

  private:
    std::shared_ptr<SystemServices> current_;
};

}  // namespace ruroviz
