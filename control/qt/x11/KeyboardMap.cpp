// The keyboard map of the X server the application runs on: the core protocol's keysyms
// of every keycode (GetKeyboardMapping, X11 protocol section 14), of which the first is
// what the key types without Shift or AltGr in the layout's first group.

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "control/qt/Input.h"

namespace ruroviz::qt {

namespace {

struct Freer {
    void operator()(void* reply) const { std::free(reply); }
};

class X11KeyboardMap final : public KeyboardMap {
  public:
    explicit X11KeyboardMap(xcb_connection_t* connection) : connection_(connection) {}

    std::optional<std::uint32_t> BaseKeysym(std::uint32_t keycode, std::uint32_t typed) override {
        if (!Lists(keycode, typed)) {
            Read();  // read first, or the layout changed since
        }
        const auto keysyms = KeysymsOf(keycode);
        for (const std::uint32_t keysym : keysyms) {
            if (keysym != XCB_NO_SYMBOL) {
                return keysym;
            }
        }
        return std::nullopt;
    }

  private:
    std::vector<std::uint32_t> KeysymsOf(std::uint32_t keycode) const {
        if (perKeycode_ == 0 || keycode < first_) {
            return {};
        }
        const std::size_t at = (keycode - first_) * perKeycode_;
        if (at + perKeycode_ > keysyms_.size()) {
            return {};
        }
        // The first group's two levels: a key's own character, then its shifted one.
        const std::size_t levels = std::min<std::size_t>(perKeycode_, 2);
        return {keysyms_.begin() + static_cast<std::ptrdiff_t>(at),
                keysyms_.begin() + static_cast<std::ptrdiff_t>(at + levels)};
    }

    // Whether the map read last has `typed` among the keysyms of `keycode`: a map that has
    // not is not read yet or out of date.
    bool Lists(std::uint32_t keycode, std::uint32_t typed) const {
        if (perKeycode_ == 0 || keycode < first_) {
            return false;
        }
        const std::size_t at = (keycode - first_) * perKeycode_;
        for (std::size_t i = 0; i < perKeycode_ && at + i < keysyms_.size(); ++i) {
            if (keysyms_[at + i] == typed) {
                return true;
            }
        }
        return false;
    }

    void Read() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const auto first = setup->min_keycode;
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
        const auto cookie = xcb_get_keyboard_mapping(connection_, first, count);
        const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, Freer> reply(
            xcb_get_keyboard_mapping_reply(connection_, cookie, nullptr));
        if (!reply) {
            return;
        }
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
        first_ = first;
        perKeycode_ = reply->keysyms_per_keycode;
        keysyms_.assign(keysyms, keysyms + length);
    }

    xcb_connection_t* connection_;
    std::uint32_t first_ = 0;
    std::size_t perKeycode_ = 0;
    std::vector<std::uint32_t> keysyms_;
};

}  // namespace

std::unique_ptr<KeyboardMap> MakeDisplayKeyboardMap() {
    const auto* x11 = qGuiApp != nullptr
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return nullptr;
    }
    return std::make_unique<X11KeyboardMap>(x11->connection());
}

}  // namespace ruroviz::qt
