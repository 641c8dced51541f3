#pragma once

// Zevudar as a Qt widget any Qt application can embed: the tree view drawn over the
// control's TreeView, the tree's input raised through the control's Tree_* relays, and
// the control sized (in twips) as the widget is sized. The control stays the headless
// Zevudar; this view holds no state of its own beyond what Qt draws. A failure inside an
// event (a host's handler that throws, a node click refused in design mode: error 382) is
// shown through the control's host toolkit (a critical box titled as the top-level window,
// with the error's report text) unless the host sets a handler of its own
// (TreeViewWidget::SetErrorHandler); the program goes on. A key the host did not swallow
// and the tree does not use goes on to the widget's parent, as Qt passes on any key.

#include <QWidget>

#include "control/Zevudar.h"
#include "control/qt/TreeViewWidget.h"

namespace ruroviz::qt {

class ZevudarWidget : public QWidget {
    Q_OBJECT
  public:
    // `control` must outlive the widget.
    explicit ZevudarWidget(Zevudar& control, QWidget* parent = nullptr);

    Zevudar& Control() const { return control_; }
    TreeViewWidget& TreeWidget() const { return *tree_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    Zevudar& control_;
    TreeViewWidget* tree_;
};

}  // namespace ruroviz::qt
