#include "control/qt/ZevudarWidget.h"

#include <QResizeEvent>

#include "control/qt/Input.h"

namespace ruroviz::qt {

ZevudarWidget::ZevudarWidget(Zevudar& control, QWidget* parent)
    : QWidget(parent),
      control_(control),
      tree_(new TreeViewWidget(control.Tree(), &control, this)) {
    setFocusProxy(tree_);
    tree_->move(0, 0);
}

void ZevudarWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The tree sits at the control's top-left corner and takes its size.
    tree_->setGeometry(0, 0, width(), height());
    const double dpi = logicalDpiX();
    control_.SetSize(PixelsToTwips(width(), dpi), PixelsToTwips(height(), logicalDpiY()));
}

}  // namespace ruroviz::qt
