#include "host/qt/QtOptions.h"

#include <string_view>

namespace ruroviz::qt {

namespace {

// Qt's command-line options, as QGuiApplication, QApplication and the xcb platform plugin
// document them (doc.qt.io: QGuiApplication::QGuiApplication, QApplication::QApplication,
// "Qt for X11 Requirements"). Qt also takes each with two dashes ("--platform").
struct QtOption {
    std::string_view name;
    bool takesValue;
};

constexpr QtOption kQtOptions[] = {
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-qwindowicon", true},
    {"-qwindowtitle", true},
    {"-reverse", false},
    {"-session", true},
    {"-display", true},
    {"-geometry", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-widgetcount", false},
    {"-nograb", false},
    {"-dograb", false},
    {"-name", true},
    {"-visual", true},
};

// Options Qt also reads as "-name=value".
constexpr std::string_view kQtValueOptions[] = {
    "-style=", "-stylesheet=", "-qmljsdebugger=", "-session="};

const QtOption* QtOptionOf(std::string_view argument) {
    if (argument.starts_with("--")) {
        argument.remove_prefix(1);
    }
    for (const QtOption& option : kQtOptions) {
        if (argument == option.name) {
            return &option;
        }
    }
    return nullptr;
}

bool IsQtValueOption(std::string_view argument) {
    if (argument.starts_with("--")) {
        argument.remove_prefix(1);
    }
    for (const std::string_view prefix : kQtValueOptions) {
        if (argument.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

}  // namespace

SplitArguments SplitQtArguments(const std::vector<std::string>& arguments) {
    SplitArguments split;
    std::size_t at = 0;
    for (; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--" || argument == "--command") {
            break;
        }
        if (IsQtValueOption(argument)) {
            split.qt.push_back(argument);
            continue;
        }
        const QtOption* option = QtOptionOf(argument);
        if (option == nullptr || (option->takesValue && at + 1 >= arguments.size())) {
            split.ours.push_back(argument);  // the window's, or a usage error it reports
            continue;
        }
        split.qt.push_back(argument);
        if (option->takesValue) {
            split.qt.push_back(arguments[++at]);
        }
    }
    split.ours.insert(split.ours.end(), arguments.begin() + static_cast<long>(at), arguments.end());
    return split;
}

}  // namespace ruroviz::qt
