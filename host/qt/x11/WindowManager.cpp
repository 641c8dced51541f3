#include "host/qt/WindowManager.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace ruroviz::qt::wm {

namespace {

// Motif's decoration hints (Xm/MwmUtil.h): the flags say which fields count.
constexpr std::uint32_t kMwmHintsFunctions = 1u << 0;
constexpr std::uint32_t kMwmHintsDecorations = 1u << 1;
constexpr std::uint32_t kMwmFuncMove = 1u << 2;
constexpr std::uint32_t kMwmFuncClose = 1u << 5;
constexpr std::uint32_t kMwmDecorBorder = 1u << 1;
constexpr std::uint32_t kMwmDecorTitle = 1u << 3;
constexpr std::uint32_t kMwmDecorMenu = 1u << 4;

// How often an unanswered frame request is looked at again.
constexpr std::chrono::milliseconds kPollInterval{2};

struct Freer {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, Freer>;

// The xcb connection and the X window behind a Qt window; none off the xcb platform.
struct X11Window {
    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_window_t root;
};

std::optional<X11Window> X11Of(QWindow& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return std::nullopt;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) {
        return std::nullopt;
    }
    return X11Window{connection, static_cast<xcb_window_t>(window.winId()), screen->root};
}

xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of `property` on `window`; empty where it is missing or of another type.
std::vector<std::uint32_t> Values32(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_atom_t property, xcb_atom_t type) {
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1024);
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != type) {
        return {};
    }
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

void Replace32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
               xcb_atom_t type, const std::vector<std::uint32_t>& values) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
    xcb_flush(connection);
}

bool Contains(const std::vector<std::uint32_t>& values, std::uint32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// A window manager runs and offers `feature`: its check window names itself (EWMH
// "_NET_SUPPORTING_WM_CHECK"; a manager that has gone leaves a stale _NET_SUPPORTED behind,
// but not its window) and _NET_SUPPORTED lists the feature.
bool WindowManagerOffers(const X11Window& x11, const char* feature) {
    const xcb_atom_t check = AtomOf(x11.connection, "_NET_SUPPORTING_WM_CHECK");
    const auto child = Values32(x11.connection, x11.root, check, XCB_ATOM_WINDOW);
    if (child.size() != 1 || Values32(x11.connection, child[0], check, XCB_ATOM_WINDOW) != child) {
        return false;
    }
    const auto supported =
        Values32(x11.connection, x11.root, AtomOf(x11.connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return Contains(supported, AtomOf(x11.connection, feature));
}

// A client message about `x11.window` to the window manager (EWMH: sent to the root window
// with the substructure masks).
void SendToWindowManager(const X11Window& x11, xcb_atom_t type) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = x11.window;
    message.type = type;
    xcb_send_event(x11.connection, 0, x11.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x11.connection);
}

int ToIndependentPixels(std::uint32_t devicePixels, double ratio) {
    return static_cast<int>(std::ceil(static_cast<double>(devicePixels) / ratio));
}

}  // namespace

void SetNoTaskbarEntry(QWindow& window) {
    const auto x11 = X11Of(window);
    if (!x11) {
        return;
    }
    const xcb_atom_t state = AtomOf(x11->connection, "_NET_WM_STATE");
    const xcb_atom_t skip = AtomOf(x11->connection, "_NET_WM_STATE_SKIP_TASKBAR");
    auto states = Values32(x11->connection, x11->window, state, XCB_ATOM_ATOM);
    if (!Contains(states, skip)) {
        states.push_back(skip);
        Replace32(x11->connection, x11->window, state, XCB_ATOM_ATOM, states);
    }
}

void SetCloseBoxOnly(QWindow& window) {
    const auto x11 = X11Of(window);
    if (!x11) {
        return;
    }
    // flags, functions, decorations, input mode, status
    const std::vector<std::uint32_t> hints{kMwmHintsFunctions | kMwmHintsDecorations,
                                           kMwmFuncMove | kMwmFuncClose,
                                           kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu, 0, 0};
    const xcb_atom_t motif = AtomOf(x11->connection, "_MOTIF_WM_HINTS");
    Replace32(x11->connection, x11->window, motif, motif, hints);
}

std::optional<QMargins> FrameExtents(QWindow& window, std::chrono::milliseconds wait) {
    const auto x11 = X11Of(window);
    if (!x11 || !WindowManagerOffers(*x11, "_NET_REQUEST_FRAME_EXTENTS")) {
        return std::nullopt;
    }
    const xcb_atom_t extents = AtomOf(x11->connection, "_NET_FRAME_EXTENTS");
    SendToWindowManager(*x11, AtomOf(x11->connection, "_NET_REQUEST_FRAME_EXTENTS"));
    // The answer is a property the window manager writes on our window; the connection's
    // events belong to Qt, so the property is read until it is there.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto values = Values32(x11->connection, x11->window, extents, XCB_ATOM_CARDINAL);
        if (values.size() == 4) {  // left, right, top, bottom
            const double ratio = window.devicePixelRatio();
            return QMargins(
                ToIndependentPixels(values[0], ratio), ToIndependentPixels(values[2], ratio),
                ToIndependentPixels(values[1], ratio), ToIndependentPixels(values[3], ratio));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace ruroviz::qt::wm
