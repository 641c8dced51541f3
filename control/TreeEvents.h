#pragma once

// The tree view's events as a view raises them, toolkit-neutral: the control implements
// them as its Tree_* relays, and every view (one per toolkit) calls them with its input.
// Arguments are by reference; a value the receiver writes back is what the view then acts
// on, as far as its toolkit allows (a key code or character set to 0 swallows the key; a
// changed button or position is what the tree then sees; a button set to 0 swallows the
// press).
//
// Order: a left click is MouseDown, MouseUp, then NodeClick (where press and release were
// on the same node's picture or text), then Click. Other buttons give MouseDown and
// MouseUp only. A double click: the second press gives MouseDown, then DblClick (the node
// opens or closes), and its release MouseUp without a further Click. A key gives KeyDown,
// KeyPress where it types a character of the ANSI range, NodeClick where it selected
// another node (arrows, Home, End, pages, type-ahead), and KeyUp.

#include <cstdint>

#include "tree/TreeView.h"

namespace ruroviz {

class TreeEvents {
  public:
    virtual ~TreeEvents() = default;
    virtual void Tree_Click() = 0;
    virtual void Tree_DblClick() = 0;
    virtual void Tree_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) = 0;
    virtual void Tree_KeyPress(std::int16_t& KeyAscii) = 0;
    virtual void Tree_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) = 0;
    virtual void Tree_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) = 0;
    virtual void Tree_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) = 0;
    virtual void Tree_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) = 0;
    virtual void Tree_NodeClick(const Node& node) = 0;
};

}  // namespace ruroviz
