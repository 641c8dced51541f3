#include "host/qt/Form1Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "control/qt/Input.h"
#include "control/qt/Pictures.h"
#include "control/qt/Text.h"
#include "control/qt/TreeModel.h"
#include "host/ErrorReport.h"
#include "host/qt/FindBox.h"
#include "host/qt/QtHostToolkit.h"
#include "host/qt/WindowManager.h"
#include "tree/TreeView.h"

namespace ruroviz::qt {

namespace {

constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Window | Qt::CustomizeWindowHint |
                                              Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                              Qt::WindowCloseButtonHint;

// How long the window manager may take to say how large its frame will be.
constexpr std::chrono::milliseconds kFrameAnswerWait{1000};

// The sizes of the desktop entry's icons (packaging/icons) up to where the window
// manager's largest use of a window icon ends.
constexpr int kIconSizes[] = {16, 32, 48, 64};

}  // namespace

QIcon WindowIcon() {
    QIcon icon;
    const QPixmap& picture = Picture(2);
    for (const int size : kIconSizes) {
        icon.addPixmap(picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    return icon;
}

QRect PixelRectOf(const form1::Rect& twips, double dotsPerInch) {
    return {TwipsToPixels(twips.left, dotsPerInch), TwipsToPixels(twips.top, dotsPerInch),
            TwipsToPixels(twips.width, dotsPerInch), TwipsToPixels(twips.height, dotsPerInch)};
}

QPoint CentredClientPosition(const QSize& client, const QMargins& frame, const QRect& available) {
    const QSize whole = client.grownBy(frame);
    const int left = available.x() + std::max(0, (available.width() - whole.width()) / 2);
    const int top = available.y() + std::max(0, (available.height() - whole.height()) / 2);
    return {left + frame.left(), top + frame.top()};
}

Form1Window::Form1Window(Form1& form, QWidget* parent)
    : QWidget(parent, kFixedDialogFlags), form_(form) {
    setWindowTitle(FromText(form_.Title()));
    setWindowIcon(WindowIcon());
    const double dpi = DotsPerInch();
    setFixedSize(TwipsToPixels(form1::kWindow.clientWidth, dpi),
                 TwipsToPixels(form1::kWindow.clientHeight, dpi));

    zevudar1_ = new ZevudarWidget(form_.Zevudar1, this);
    zevudar1_->setGeometry(PixelRectOf(form1::kZevudar1, dpi));
    for (const auto& layout : form1::kButtons) {
        auto* button = new QPushButton(FromText(layout.caption), this);
        button->setGeometry(PixelRectOf(layout.rect, dpi));
        button->setAutoDefault(false);  // no button is the default or the cancel button
        button->setDefault(false);
        const int index = layout.index;
        connect(button, &QPushButton::clicked, this, [this, index] { Click(index); });
        button->installEventFilter(this);
        buttons_.emplace_back(index, button);
    }
    // Zevudar1 takes the focus through its tree.
    const auto focusOf = [](QWidget* widget) {
        return widget->focusProxy() != nullptr ? widget->focusProxy() : widget;
    };
    const auto order = TabOrder();
    for (std::size_t at = 1; at < order.size(); ++at) {
        setTabOrder(focusOf(order[at - 1]), focusOf(order[at]));
    }
    order.front()->setFocus();
    // The tree's keys pass here once its host has had them (FindKeyOf, eventFilter).
    zevudar1_->TreeWidget().installEventFilter(this);
    zevudar1_->TreeWidget().SetErrorHandler(
        [this](const std::exception& error) { ReportError(error); });
    // The native window, not yet mapped: the window manager reads what it is told now
    // when it maps the window, and answers how large its frame will be.
    create();
    TellWindowManager();
    Centre();
}

double Form1Window::DotsPerInch() const { return logicalDpiX(); }

QPushButton* Form1Window::btnCommand(int index) const {
    for (const auto& [at, button] : buttons_) {
        if (at == index) {
            return button;
        }
    }
    return nullptr;
}

std::vector<QWidget*> Form1Window::TabOrder() const {
    std::vector<QWidget*> order;
    for (const auto& entry : buttons_) {
        order.push_back(entry.second);
    }
    order.insert(order.begin() + form1::kZevudar1TabIndex, zevudar1_);
    return order;
}

void Form1Window::Click(int index) {
    try {
        form_.btnCommand_Click(index);
    } catch (const std::exception& error) {
        ReportError(error);
    }
}

void Form1Window::ReportError(const std::exception& error) {
    ReportFailure(form_.Zevudar1.Toolkit(), error);
}

void Form1Window::Select(std::uint32_t index) {
    TreeViewWidget& tree = zevudar1_->TreeWidget();
    const QModelIndex at = tree.Model().IndexOfNode(index);
    tree.selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    tree.scrollTo(at);
}

void Form1Window::OpenFindBox() {
    FindBox box(
        form_,
        [this](std::size_t match) {
            try {
                if (const auto index = form_.GoToMatch(match)) {
                    Select(*index);
                }
            } catch (const std::exception& error) {
                ReportError(error);
            }
        },
        this);
    box.exec();
    // The key that closed the box is the box's: its release reaches nothing else.
    releaseToSwallow_ = box.HeldKey();
    activateWindow();
}

void Form1Window::FindNext() {
    if (form_.Searched().empty()) {
        OpenFindBox();
        return;
    }
    try {
        if (const auto index = form_.FindNext()) {
            Select(*index);
        }
    } catch (const std::exception& error) {
        ReportError(error);
    }
}

void Form1Window::TellWindowManager() {
    if (QWindow* native = windowHandle()) {
        wm::SetNoTaskbarEntry(*native);
        wm::SetCloseBoxOnly(*native);
    }
}

// The whole frame is centred: the window manager's frame, where it says how large it will
// be, plus the client area.
void Form1Window::Centre() {
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QMargins frame;
    if (QWindow* native = windowHandle()) {
        frame = wm::FrameExtents(*native, kFrameAnswerWait).value_or(QMargins());
    }
    move(CentredClientPosition(size(), frame, screen->availableGeometry()));
}

void Form1Window::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sent before the window is mapped. A window manager drops the window's state when the
    // window is hidden, so it is told again each time.
    TellWindowManager();
    // A window manager need not focus a new window without a taskbar entry on its own; this
    // one is the program's, the keyboard works in it from the start (asked once it is
    // mapped).
    activateWindow();
}

void Form1Window::closeEvent(QCloseEvent* event) {
    // The close box ends the program, as "Be&enden" does.
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

void Form1Window::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        setAttribute(Qt::WA_KeyboardFocusChange);
    }
}

int FindKeyOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event.key() == Qt::Key_F && held == Qt::ControlModifier) {
        return Qt::Key_F;
    }
    return event.key() == Qt::Key_F3 && held == Qt::NoModifier ? Qt::Key_F3 : 0;
}

void Form1Window::keyPressEvent(QKeyEvent* event) {
    // A press the tree's host did not swallow (or a button's, which takes none of these).
    if (const int key = FindKeyOf(*event); key != 0) {
        pendingFindKey_ = key;
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form1Window::keyReleaseEvent(QKeyEvent* event) {
    // The box opens once the key is up, so that the tree's host has had its whole key.
    if (pendingFindKey_ != 0 && event->key() == pendingFindKey_ && !event->isAutoRepeat()) {
        const int key = std::exchange(pendingFindKey_, 0);
        event->accept();
        if (key == Qt::Key_F3) {
            FindNext();
        } else {
            OpenFindBox();
        }
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool Form1Window::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && releaseToSwallow_ != 0) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == releaseToSwallow_ && !key->isAutoRepeat()) {
            releaseToSwallow_ = 0;
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Another key first: the find key's release, or the box's, is no longer awaited.
        if (!key->isAutoRepeat() && key->key() != pendingFindKey_) {
            pendingFindKey_ = 0;
        }
        if (!key->isAutoRepeat() && key->key() != releaseToSwallow_) {
            releaseToSwallow_ = 0;
        }
        auto* button = qobject_cast<QPushButton*>(watched);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (button != nullptr && enter &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ruroviz::qt
