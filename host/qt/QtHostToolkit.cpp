#include "host/qt/QtHostToolkit.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include "control/qt/Text.h"

namespace ruroviz::qt {

QMessageBox::Icon QtIconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons QtButtonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return QMessageBox::Ok;
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::AbortRetryIgnore:
            return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::RetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

MessageResult ResultOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Cancel:
            return MessageResult::Cancel;
        case QMessageBox::Abort:
            return MessageResult::Abort;
        case QMessageBox::Retry:
            return MessageResult::Retry;
        case QMessageBox::Ignore:
            return MessageResult::Ignore;
        case QMessageBox::Yes:
            return MessageResult::Yes;
        case QMessageBox::No:
            return MessageResult::No;
        default:
            return MessageResult::Ok;
    }
}

QString MessageTextOf(std::string_view text) {
    QString converted = FromText(text);
    converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return converted;
}

MessageResult QtHostToolkit::ShowMessageBox(const MessageBoxRequest& request) {
    QMessageBox box(QtIconOf(request.icon), FromText(request.title), MessageTextOf(request.text),
                    QtButtonsOf(request.buttons), window_);
    box.setWindowModality(Qt::ApplicationModal);
    // The wait cursor is not the box's: the user must be able to answer it.
    const bool waiting = waitCursor_;
    if (waiting) {
        QGuiApplication::restoreOverrideCursor();
    }
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    if (waiting) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    return ResultOf(answer);
}

void QtHostToolkit::SetMousePointer(int pointer) {
    const bool wait = pointer == kPointerHourglass;
    if (wait == waitCursor_) {
        return;
    }
    waitCursor_ = wait;
    if (wait) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // A rebuild blocks the event loop: let the cursor reach the screen first.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

void QtHostToolkit::End() {
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

}  // namespace ruroviz::qt
