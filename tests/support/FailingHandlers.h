#pragma once

// A host whose handler of one event fails, and the failures every view must survive: the
// view reports them through the host's toolkit (a critical box with the error's report
// text) and goes on; the program lives.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "control/Zevudar.h"
#include "control/ZevudarEvents.h"

namespace ruroviz::test {

// Throws from the event named `failIn` ("KeyDown", "MouseUp", "NodeClick"), and records
// the NodeClick paths it sees.
class FailingHandler final : public ZevudarEvents {
  public:
    FailingHandler(std::string failIn, std::function<void()> fail)
        : failIn_(std::move(failIn)), fail_(std::move(fail)) {}

    void KeyDown(std::int16_t&, std::int16_t&) override { FailIf("KeyDown"); }
    void MouseUp(std::int16_t&, std::int16_t&, float&, float&) override { FailIf("MouseUp"); }
    void NodeClick(std::string& path) override {
        paths.push_back(path);
        FailIf("NodeClick");
    }

    std::vector<std::string> paths;

  private:
    void FailIf(std::string_view event) {
        if (event == failIn_) {
            fail_();
        }
    }
    std::string failIn_;
    std::function<void()> fail_;
};

// A handler that fails, with what the view then shows. The gesture: a click on a node's
// text for MouseUp and NodeClick, the Down key for KeyDown.
struct FailingCase {
    const char* event;
    std::function<void()> fail;
    const char* report;
};

inline const FailingCase kFailingCases[] = {
    {"KeyDown", [] { throw ControlError(382); }, "Laufzeitfehler '382'"},
    {"KeyDown", [] { throw std::runtime_error("the handler failed"); }, "the handler failed"},
    {"MouseUp", [] { throw std::runtime_error("MouseUp failed"); }, "MouseUp failed"},
    {"NodeClick", [] { throw std::runtime_error("NodeClick failed"); }, "NodeClick failed"},
};

// The texts a design-mode click leaves: set in run mode before the container turns to
// design mode. The click is refused at its first step (FullPath: error 382), so all three
// keep them and no NodeClick is raised.
inline constexpr std::string_view kKeptNodeText = "kept text";
inline constexpr std::string_view kKeptFullPath = "kept path";
inline constexpr std::string_view kKeptParentText = "kept parent";

inline void SetKeptTexts(Zevudar& control) {
    control.SetNodeText(std::string(kKeptNodeText));
    control.SetFullPath(std::string(kKeptFullPath));
    control.SetParentText(std::string(kKeptParentText));
}

}  // namespace ruroviz::test
