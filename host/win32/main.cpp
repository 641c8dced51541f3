// Ruroviz: the window. Without arguments it shows this machine's live system; FILE (or
// --snapshot FILE) shows a snapshot, --command PROGRAM ARG... the snapshot a program
// writes (host/WindowOptions.h). --all is Linux's (pkexec), and so is a URL (Qt Network);
// --help and --version show their text in a box.

// windows.h first: shellapi.h builds on its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/CommandSource.h"
#include "host/ErrorReport.h"
#include "host/Form1.h"
#include "host/WindowOptions.h"
#include "host/win32/FindBox.h"
#include "host/win32/Form1Window.h"
#include "host/win32/Win32HostToolkit.h"
#include "host/win32/WindowPost.h"
#include "sysinfo/LiveServices.h"
#include "sysinfo/win32/AnsiText.h"

namespace {

constexpr int kUsageExit = 2;

// The program's arguments in UTF-8, without its own name (CommandLineToArgvW's parsing,
// the C runtime's rules).
std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* parts = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int at = 1; parts != nullptr && at < count; ++at) {
        arguments.push_back(ruroviz::win32::TextOf(parts[at]));
    }
    LocalFree(parts);
    return arguments;
}

void ShowText(const std::string& text, UINT icon) {
    const std::wstring wide = ruroviz::win32::WideOf(text);
    MessageBoxW(nullptr, wide.c_str(), L"Ruroviz", MB_OK | icon);
}

// The window's logic over the source the options name. The live system where this build
// has no live backend: an empty machine, the two roots and nothing else.
std::unique_ptr<ruroviz::Form1> FormOf(const ruroviz::WindowOptions& options,
                                       ruroviz::HostToolkit& toolkit,
                                       ruroviz::win32::WindowPost& post,
                                       std::unique_ptr<ruroviz::SystemServices>& live,
                                       std::shared_ptr<ruroviz::SystemServices>& empty) {
    using Kind = ruroviz::WindowSourceKind;
    switch (options.source) {
        case Kind::Snapshot:
            return std::make_unique<ruroviz::Form1>(toolkit,
                                                    ruroviz::MakeSnapshotFileSource(options.path));
        case Kind::Command:
            return std::make_unique<ruroviz::Form1>(
                toolkit, ruroviz::MakeCommandSource(options.command, post.Poster()));
        case Kind::AllProcesses:
            throw ruroviz::WindowUsageError("--all runs pkexec, which is Linux's");
        case Kind::Url:
            // The URL is not repeated: it may hold a password.
            throw ruroviz::WindowUsageError(
                "a URL is not supported by this window; save the capture to a file and open "
                "that, or use the Linux window");
        case Kind::Live:
            break;
    }
    live = ruroviz::MakeLiveServices();
    if (live) {
        return std::make_unique<ruroviz::Form1>(toolkit, *live);
    }
    empty = ruroviz::MakeEmptyMachine();
    return std::make_unique<ruroviz::Form1>(toolkit, *empty);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int showCommand) {
    ruroviz::WindowOptions options;
    try {
        options = ruroviz::ParseWindowOptions(Arguments());
    } catch (const ruroviz::WindowUsageError& error) {
        ShowText(std::string("ruroviz: ") + error.what(), MB_ICONERROR);
        return kUsageExit;
    }
    if (options.action == ruroviz::WindowAction::Help) {
        ShowText(ruroviz::WindowHelpText(), MB_ICONINFORMATION);
        return 0;
    }
    if (options.action == ruroviz::WindowAction::Version) {
        ShowText(ruroviz::WindowVersionText(RUROVIZ_VERSION), MB_ICONINFORMATION);
        return 0;
    }
    ruroviz::win32::Win32HostToolkit toolkit;
    try {
        ruroviz::win32::WindowPost post(instance, toolkit);
        std::unique_ptr<ruroviz::SystemServices> live;
        std::shared_ptr<ruroviz::SystemServices> empty;
        auto form = FormOf(options, toolkit, post, live, empty);
        ruroviz::win32::Form1Window window(*form, toolkit, instance);
        toolkit.SetWindow(window.Handle());
        window.Show(showCommand);
        form->Load();
        ruroviz::win32::FindKeys findKeys(window, *form);
        return ruroviz::win32::RunMessageLoop(
            window, [&](MSG& message) { return findKeys.Filter(message); });
    } catch (const ruroviz::WindowUsageError& error) {
        ShowText(std::string("ruroviz: ") + error.what(), MB_ICONERROR);
        return kUsageExit;
    } catch (const std::exception& error) {
        ruroviz::ReportFailure(toolkit, error);
        return 1;
    }
}
