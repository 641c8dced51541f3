#pragma once

// The host's toolkit services on Qt: the modal message box (title, icon, buttons), the
// window's mouse pointer, and ending the program.
//
// Every box of the program is a ModalBox: its text can be selected with the mouse, and
// Ctrl+C copies the whole text where nothing is selected; it is wide enough for its title;
// it is transient for its owner and has no taskbar entry of its own; once it is closed its
// owner is the active window again.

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

// The width a box needs for `title` in its title bar: the title in the bold face window
// managers draw titles in, and room for the frame's icon and buttons.
int TitleBarWidth(const QString& title, const QFont& font);

// Shows a ModalBox over `owner` (nullptr: the application) until it is closed.
QMessageBox::StandardButton ShowModalBox(QWidget* owner, QMessageBox::Icon icon,
                                         const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons);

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
