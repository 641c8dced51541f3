#include "host/qt/Form1Window.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "control/qt/Input.h"
#include "control/qt/Text.h"
#include "tree/TreeView.h"

namespace ruroviz::qt {

namespace {

constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Window | Qt::CustomizeWindowHint |
                                              Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                              Qt::WindowCloseButtonHint;

xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) {
        atom = reply->atom;
    }
    std::free(reply);
    return atom;
}

// The host's error reporting: a command's failure is shown, the window lives on.
void ReportError(QWidget* window, const std::exception& error) {
    QString text;
    if (const auto* control = dynamic_cast<const ControlError*>(&error)) {
        text = QStringLiteral("Laufzeitfehler '%1'").arg(control->Number());
    } else if (const auto* tree = dynamic_cast<const TreeError*>(&error)) {
        text = QStringLiteral("Laufzeitfehler '%1':\n\n%2")
                   .arg(tree->Number())
                   .arg(FromText(tree->what()));
    } else {
        text = FromText(error.what());
    }
    QMessageBox::critical(window, QStringLiteral("Ruroviz"), text);
}

}  // namespace

QRect PixelRectOf(const form1::Rect& twips, double dotsPerInch) {
    return {TwipsToPixels(twips.left, dotsPerInch), TwipsToPixels(twips.top, dotsPerInch),
            TwipsToPixels(twips.width, dotsPerInch), TwipsToPixels(twips.height, dotsPerInch)};
}

Form1Window::Form1Window(Form1& form, QWidget* parent)
    : QWidget(parent, kFixedDialogFlags), form_(form) {
    setWindowTitle(FromText(form1::kWindow.title));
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
        ReportError(this, error);
    }
}

void Form1Window::Centre() {
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    move(available.x() + (available.width() - width()) / 2,
         available.y() + (available.height() - height()) / 2);
}

void Form1Window::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window manager reads the request once the window is mapped.
    QTimer::singleShot(0, this, [this] { AskForNoTaskbarEntry(); });
}

void Form1Window::closeEvent(QCloseEvent* event) {
    // The close box ends the program, as "Be&enden" does.
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

// _NET_WM_STATE_SKIP_TASKBAR, asked of the window manager with the client message of the
// Extended Window Manager Hints ("_NET_WM_STATE", action 1 = add). Where the platform is
// not X11 there is nothing to ask.
void Form1Window::AskForNoTaskbarEntry() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) {
        return;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(winId());
    message.type = AtomOf(connection, "_NET_WM_STATE");
    message.data.data32[0] = 1;  // _NET_WM_STATE_ADD
    message.data.data32[1] = AtomOf(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    message.data.data32[3] = 1;  // source: a normal application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace ruroviz::qt
