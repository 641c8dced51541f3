#pragma once

// Zevudar as a Qt widget any Qt application can embed: the tree view drawn over the
// control's TreeView, the tree's input raised through the control's Tree_* relays, and
// the control sized (in twips) as the widget is sized. The control stays the headless
// Zevudar; this view holds no state of its own beyond what Qt draws.

#include <QWidget>

#include "control/Zevudar.h"
#include "control/qt/TreeViewWidget.h"

namespace ruroviz::qt {

class ZevudarWidget : public QWidget, private TreeEvents {
    Q_OBJECT
  public:
    // `control` must outlive the widget.
    explicit ZevudarWidget(Zevudar& control, QWidget* parent = nullptr);

    Zevudar& Control() const { return control_; }
    TreeViewWidget& TreeWidget() const { return *tree_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Tree_Click() override { control_.Tree_Click(); }
    void Tree_DblClick() override { control_.Tree_DblClick(); }
    void Tree_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override {
        control_.Tree_KeyDown(KeyCode, Shift);
    }
    void Tree_KeyPress(std::int16_t& KeyAscii) override { control_.Tree_KeyPress(KeyAscii); }
    void Tree_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override {
        control_.Tree_KeyUp(KeyCode, Shift);
    }
    void Tree_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) override {
        control_.Tree_MouseDown(Button, Shift, x, y);
    }
    void Tree_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) override {
        control_.Tree_MouseMove(Button, Shift, x, y);
    }
    void Tree_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) override {
        control_.Tree_MouseUp(Button, Shift, x, y);
    }
    void Tree_NodeClick(const Node& node) override { control_.Tree_NodeClick(node); }

    Zevudar& control_;
    TreeViewWidget* tree_;
};

}  // namespace ruroviz::qt
