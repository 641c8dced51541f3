#include "control/qt/ZevudarWidget.h"

#include <QResizeEvent>
#include <exception>

#include "control/ErrorReport.h"
#include "control/qt/Input.h"
#include "control/qt/Text.h"

namespace ruroviz::qt {

namespace {

// A failure inside an event, where the host set no handler of its own: shown as the host
// shows any failure, through its toolkit's message box, titled as the window the control
// sits in.
void ReportThroughHost(const QWidget& widget, Zevudar& control, const std::exception& error) {
    control.Toolkit().ShowMessageBox({ToText(widget.window()->windowTitle()),
                                      ErrorReportText(error), MessageIcon::Critical,
                                      MessageButtons::Ok});
}

}  // namespace

ZevudarWidget::ZevudarWidget(Zevudar& control, QWidget* parent)
    : QWidget(parent),
      control_(control),
      tree_(new TreeViewWidget(control.Tree(), &control, this)) {
    setFocusProxy(tree_);
    tree_->move(0, 0);
    tree_->SetErrorHandler(
        [this](const std::exception& error) { ReportThroughHost(*this, control_, error); });
}

void ZevudarWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The tree sits at the control's top-left corner and takes its size.
    tree_->setGeometry(0, 0, width(), height());
    const double dpi = logicalDpiX();
    try {
        control_.SetSize(PixelsToTwips(width(), dpi), PixelsToTwips(height(), logicalDpiY()));
    } catch (const std::exception& error) {
        ReportThroughHost(*this, control_, error);  // it cannot pass through Qt's event loop
    }
}

}  // namespace ruroviz::qt
