#pragma once

// The control's events, as a host receives them. Every argument is passed by reference:
// what a handler writes into it is what the tree view finds in its own event argument when
// the event returns (a handler may change or cancel a key). The only exception is
// NodeClick's NodePfad, a copy the control discards afterwards.
//
// Key codes, shift states, characters and buttons are 16-bit integers; x and y are in
// twips. Each handler does nothing unless the host overrides it.

#include <cstdint>
#include <string>

namespace ruroviz {

class ZevudarEvents {
  public:
    virtual ~ZevudarEvents() = default;

    virtual void Click() {}
    virtual void DblClick() {}
    virtual void KeyDown(std::int16_t& /*KeyCode*/, std::int16_t& /*Shift*/) {}
    virtual void KeyPress(std::int16_t& /*KeyAscii*/) {}
    virtual void KeyUp(std::int16_t& /*KeyCode*/, std::int16_t& /*Shift*/) {}
    virtual void MouseDown(std::int16_t& /*Button*/, std::int16_t& /*Shift*/, float& /*x*/,
                           float& /*y*/) {}
    virtual void MouseMove(std::int16_t& /*Button*/, std::int16_t& /*Shift*/, float& /*x*/,
                           float& /*y*/) {}
    virtual void MouseUp(std::int16_t& /*Button*/, std::int16_t& /*Shift*/, float& /*x*/,
                         float& /*y*/) {}
    // NodePfad: the clicked node's full path.
    virtual void NodeClick(std::string& /*NodePfad*/) {}
};

}  // namespace ruroviz
