#pragma once

// Recording container site, toolkit and event sink: what the control told its host, in
// order, for the tests to compare.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control/ContainerSite.h"
#include "control/HostToolkit.h"
#include "control/ZevudarEvents.h"

namespace ruroviz::test {

class RecordingSite : public ContainerSite {
  public:
    FontDescription ambient;  // "MS Sans Serif" 8.25, as a new tree's font
    bool userMode = true;
    std::vector<std::string> notices;
    std::function<void(std::string_view)> onNotice;

    FontDescription AmbientFont() const override { return ambient; }
    bool UserMode() const override { return userMode; }
    void PropertyChanged(std::string_view name) override {
        notices.emplace_back(name);
        if (onNotice) {
            onNotice(name);
        }
    }
};

class RecordingToolkit : public HostToolkit {
  public:
    std::vector<MessageBoxRequest> boxes;
    std::vector<int> pointers;
    int ends = 0;

    MessageResult ShowMessageBox(const MessageBoxRequest& request) override {
        boxes.push_back(request);
        return MessageResult::Ok;
    }
    void SetMousePointer(int pointer) override { pointers.push_back(pointer); }
    void End() override { ++ends; }
};

// Records each event with its arguments as text, and lets a test change the arguments.
class RecordingSink : public ZevudarEvents {
  public:
    std::vector<std::string> events;
    std::function<void(std::int16_t&)> onKeyPress;
    std::function<void(std::string&)> onNodeClick;
    std::function<void(std::int16_t&, std::int16_t&, float&, float&)> onMouseDown;

    void Click() override { events.push_back("Click"); }
    void DblClick() override { events.push_back("DblClick"); }
    void KeyDown(std::int16_t& code, std::int16_t& shift) override {
        events.push_back("KeyDown " + std::to_string(code) + " " + std::to_string(shift));
    }
    void KeyPress(std::int16_t& ascii) override {
        events.push_back("KeyPress " + std::to_string(ascii));
        if (onKeyPress) {
            onKeyPress(ascii);
        }
    }
    void KeyUp(std::int16_t& code, std::int16_t& shift) override {
        events.push_back("KeyUp " + std::to_string(code) + " " + std::to_string(shift));
    }
    void MouseDown(std::int16_t& button, std::int16_t& shift, float& x, float& y) override {
        events.push_back("MouseDown " + Mouse(button, shift, x, y));
        if (onMouseDown) {
            onMouseDown(button, shift, x, y);
        }
    }
    void MouseMove(std::int16_t& button, std::int16_t& shift, float& x, float& y) override {
        events.push_back("MouseMove " + Mouse(button, shift, x, y));
    }
    void MouseUp(std::int16_t& button, std::int16_t& shift, float& x, float& y) override {
        events.push_back("MouseUp " + Mouse(button, shift, x, y));
    }
    void NodeClick(std::string& path) override {
        events.push_back("NodeClick " + path);
        if (onNodeClick) {
            onNodeClick(path);
        }
    }

  private:
    static std::string Mouse(std::int16_t button, std::int16_t shift, float x, float y) {
        return std::to_string(button) + " " + std::to_string(shift) + " " +
               std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    }
};

}  // namespace ruroviz::test
