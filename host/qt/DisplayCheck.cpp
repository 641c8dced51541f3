#include "host/qt/DisplayCheck.h"

#include <string_view>

namespace ruroviz::qt {

namespace {

// The value of Qt's option `name` ("-platform", "-display"; also written "--platform");
// empty where it is not given.
std::string QtOption(const std::vector<std::string>& arguments, std::string_view name) {
    for (std::size_t at = 0; at + 1 < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        if (argument == name || (argument.starts_with("-") && argument.substr(1) == name)) {
            return arguments[at + 1];
        }
    }
    return {};
}

// One platform plugin's name without its options ("offscreen:fontengine=freetype").
bool CanOpen(std::string_view platform, const std::string& display, const DisplayEnvironment& env) {
    platform = platform.substr(0, platform.find(':'));
    if (platform == "xcb") {
        return !display.empty();
    }
    if (platform.starts_with("wayland")) {
        return !env.waylandDisplay.empty();
    }
    // offscreen, minimal, vnc, eglfs, linuxfb ...: no display server to find.
    return !platform.empty();
}

}  // namespace

bool CanOpenDisplay(const std::vector<std::string>& arguments, const DisplayEnvironment& env) {
    std::string display = QtOption(arguments, "-display");
    if (display.empty()) {
        display = env.display;
    }
    std::string platforms = QtOption(arguments, "-platform");
    if (platforms.empty()) {
        platforms = env.platform;
    }
    if (platforms.empty()) {
        return !display.empty() || !env.waylandDisplay.empty();
    }
    for (std::size_t start = 0; start <= platforms.size();) {
        auto end = platforms.find(';', start);
        if (end == std::string::npos) {
            end = platforms.size();
        }
        if (CanOpen(std::string_view(platforms).substr(start, end - start), display, env)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace ruroviz::qt
