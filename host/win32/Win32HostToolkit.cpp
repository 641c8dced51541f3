#include "host/win32/Win32HostToolkit.h"

#include "sysinfo/win32/AnsiText.h"

namespace ruroviz::win32 {

namespace {

// MessageBoxW's button flags in the order of MessageButtons (WinUser.h MB_OK = 0 ...).
constexpr UINT kButtonFlags[] = {MB_OK,          MB_OKCANCEL, MB_ABORTRETRYIGNORE,
                                 MB_YESNOCANCEL, MB_YESNO,    MB_RETRYCANCEL};

UINT IconFlagOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Critical:
            return MB_ICONERROR;
        case MessageIcon::Question:
            return MB_ICONQUESTION;
        case MessageIcon::Exclamation:
            return MB_ICONWARNING;
        case MessageIcon::Information:
            return MB_ICONINFORMATION;
        case MessageIcon::None:
            break;
    }
    return 0;
}

}  // namespace

UINT MessageBoxTypeOf(const MessageBoxRequest& request) {
    const auto buttons = static_cast<std::size_t>(request.buttons);
    const UINT buttonFlags = buttons < std::size(kButtonFlags) ? kButtonFlags[buttons] : MB_OK;
    return buttonFlags | IconFlagOf(request.icon) | MB_APPLMODAL;
}

MessageResult ResultOf(int answer) {
    return answer >= IDOK && answer <= IDNO ? static_cast<MessageResult>(answer)
                                            : MessageResult::Ok;
}

MessageResult Win32HostToolkit::ShowMessageBox(const MessageBoxRequest& request) {
    const std::wstring text = WideOf(request.text);
    const std::wstring title = WideOf(request.title);
    // The user must be able to answer the box: no wait cursor over it.
    HCURSOR previous = waiting_ ? SetCursor(LoadCursorW(nullptr, IDC_ARROW)) : nullptr;
    const int answer = MessageBoxW(IsWindow(window_) ? window_ : nullptr, text.c_str(),
                                   title.c_str(), MessageBoxTypeOf(request));
    if (waiting_) {
        SetCursor(previous);
    }
    return ResultOf(answer);
}

void Win32HostToolkit::SetMousePointer(int pointer) {
    waiting_ = pointer == kPointerHourglass;
    SetCursor(LoadCursorW(nullptr, waiting_ ? IDC_WAIT : IDC_ARROW));
}

void Win32HostToolkit::End() {
    if (IsWindow(window_)) {
        DestroyWindow(window_);
    }
    window_ = nullptr;
    PostQuitMessage(0);
}

}  // namespace ruroviz::win32
