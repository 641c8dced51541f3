#pragma once

// The host's toolkit services on Qt: the modal message box (title, icon, buttons), the
// window's mouse pointer, and ending the program.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "control/HostToolkit.h"

namespace ruroviz::qt {

QMessageBox::Icon QtIconOf(MessageIcon icon);
QMessageBox::StandardButtons QtButtonsOf(MessageButtons buttons);
MessageResult ResultOf(QMessageBox::StandardButton button);
// The box's text for Qt: the CR LF line breaks of the host's texts become Qt's LF.
QString MessageTextOf(std::string_view text);

class QtHostToolkit final : public HostToolkit {
  public:
    // The window the boxes are modal to and the pointer shows over; none: the application.
    void SetWindow(QWidget* window) { window_ = window; }

    MessageResult ShowMessageBox(const MessageBoxRequest& request) override;
    // kPointerHourglass shows the wait cursor over the application until kPointerDefault.
    void SetMousePointer(int pointer) override;
    void End() override;

    bool WaitCursorShown() const { return waitCursor_; }

  private:
    QPointer<QWidget> window_;
    bool waitCursor_ = false;
};

}  // namespace ruroviz::qt
