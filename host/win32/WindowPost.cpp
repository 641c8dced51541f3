#include "host/win32/WindowPost.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "control/win32/WindowClass.h"
#include "control/win32/WindowFailure.h"
#include "host/ErrorReport.h"

namespace ruroviz::win32 {

namespace {

constexpr wchar_t kPostClass[] = L"Ruroviz.Post";
// The message that carries a task: its lParam owns a std::function<void()>.
constexpr UINT kTaskMessage = WM_APP + 1;

using Task = std::function<void()>;

}  // namespace

WindowPost::WindowPost(HINSTANCE instance, HostToolkit& toolkit) : toolkit_(toolkit) {
    if (!RegisterWindowClass(instance, kPostClass, &WindowPost::WindowProc)) {
        FailWindowCall("RegisterClassExW", kPostClass);
    }
    window_.Reset(CreatedWindow(
        CreateWindowExW(0, kPostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this),
        kPostClass));
}

WindowPost::~WindowPost() {
    // The tasks not run yet: their memory is freed, they are not run.
    MSG message{};
    while (PeekMessageW(&message, window_.Get(), kTaskMessage, kTaskMessage, PM_REMOVE)) {
        delete reinterpret_cast<Task*>(message.lParam);
    }
}

PostToWindow WindowPost::Poster() {
    HWND window = window_.Get();
    return [window](Task task) {
        auto owned = std::make_unique<Task>(std::move(task));
        if (PostMessageW(window, kTaskMessage, 0, reinterpret_cast<LPARAM>(owned.get()))) {
            owned.release();  // the message owns it now
        }
    };
}

LRESULT CALLBACK WindowPost::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = WindowOwnerOf<WindowPost>(window, message, lParam);
    if (message != kTaskMessage || self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    const std::unique_ptr<Task> task(reinterpret_cast<Task*>(lParam));
    try {
        (*task)();
    } catch (const std::exception& error) {
        self->toolkit_.ShowMessageBox({std::string(kErrorTitle), ErrorReportText(error),
                                       MessageIcon::Critical, MessageButtons::Ok});
    }
    return 0;
}

}  // namespace ruroviz::win32
