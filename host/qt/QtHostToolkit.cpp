#include "host/qt/QtHostToolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSpacerItem>

#include "control/qt/Text.h"
#include "host/qt/WindowManager.h"

namespace ruroviz::qt {

namespace {

// Title bar room besides the title, in lines of the box's font: the frame's icon, three
// buttons and their padding, as the common X11 window managers draw them.
constexpr int kTitleBarExtraLines = 6;

class ModalBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    // The label copies its own selection; where there is none, Ctrl+C reaches the box.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(text());
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

// A spacer as wide as the title needs, across the box's grid: the box sizes itself to its
// layout's minimum when it is shown.
void WidenForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle(), box.font()), 0,
                                  QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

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

int TitleBarWidth(const QString& title, const QFont& font) {
    QFont bold(font);
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(title) + kTitleBarExtraLines * metrics.height();
}

QMessageBox::StandardButton ShowModalBox(QWidget* owner, QMessageBox::Icon icon,
                                         const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons) {
    ModalBox box(icon, title, text, buttons, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    WidenForTitle(box);
    // The native window exists now, unmapped (Qt makes it transient for the owner's): the
    // window manager reads these when it maps it.
    box.winId();
    if (QWindow* native = box.windowHandle()) {
        wm::SetNoTaskbarEntry(*native);
        wm::SetCloseBoxOnly(*native);
    }
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    // A window manager may not give the focus back to a window without a taskbar entry.
    if (owner != nullptr && owner->isVisible()) {
        owner->activateWindow();
    }
    return answer;
}

MessageResult QtHostToolkit::ShowMessageBox(const MessageBoxRequest& request) {
    // The wait cursor is not the box's: the user must be able to answer it.
    const bool waiting = waitCursor_;
    if (waiting) {
        QGuiApplication::restoreOverrideCursor();
    }
    const auto answer = ShowModalBox(window_, QtIconOf(request.icon), FromText(request.title),
                                     MessageTextOf(request.text), QtButtonsOf(request.buttons));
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
    // The cursor reaches the screen at once (the platform sends it to the window system
    // when it is set). No events are processed here: input that arrives during the rebuild
    // waits in the queue and is handled after it, in order.
    if (wait) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

void QtHostToolkit::End() {
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

}  // namespace ruroviz::qt
