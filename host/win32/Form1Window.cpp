#include "host/win32/Form1Window.h"

#include <algorithm>
#include <exception>

#include "control/InputValues.h"
#include "control/win32/Input.h"
#include "control/win32/WindowClass.h"
#include "control/win32/WindowFailure.h"
#include "control/win32/ZevudarWindow.h"
#include "host/ErrorReport.h"
#include "sysinfo/win32/AnsiText.h"

namespace ruroviz::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"Ruroviz.Form1";
constexpr wchar_t kOwnerClass[] = L"Ruroviz.Owner";

// A fixed dialog: a caption with the system menu's close box, a dialog frame, no sizing
// border and no minimise or maximise box. Not WS_EX_TOOLWINDOW (a small caption) nor
// WS_EX_APPWINDOW: an owned window has no taskbar button.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

}  // namespace

POINT CentredPlace(const RECT& area, int width, int height) {
    // Larger than the area: its top left corner there, so that the title bar stays on it.
    const auto centred = [](LONG from, LONG to, int size) {
        return std::max<LONG>(from, from + (to - from - size) / 2);
    };
    return {centred(area.left, area.right, width), centred(area.top, area.bottom, height)};
}

RECT PixelRectOf(const form1::Rect& twips, int dpi) {
    const int left = TwipsToPixels(twips.left, dpi);
    const int top = TwipsToPixels(twips.top, dpi);
    return {left, top, left + TwipsToPixels(twips.width, dpi),
            top + TwipsToPixels(twips.height, dpi)};
}

Form1Window::Form1Window(Form1& form, HostToolkit& toolkit, HINSTANCE instance)
    : form_(form), toolkit_(toolkit), dpi_(ScreenDpi()) {
    const WindowClassOptions dialog{COLOR_BTNFACE, LoadIconW(instance, MAKEINTRESOURCEW(1))};
    if (!RegisterWindowClass(instance, kWindowClass, &Form1Window::WindowProc, dialog)) {
        FailWindowCall("RegisterClassExW", kWindowClass);
    }
    if (!RegisterWindowClass(instance, kOwnerClass, &DefWindowProcW)) {
        FailWindowCall("RegisterClassExW", kOwnerClass);
    }
    owner_.Reset(CreatedWindow(CreateWindowExW(0, kOwnerClass, L"Ruroviz", WS_POPUP, 0, 0, 0, 0,
                                               nullptr, nullptr, instance, nullptr),
                               kOwnerClass));
    const std::wstring title = WideOf(form_.Title());
    // The window procedure holds it from its first message on; this is the same window.
    window_.Reset(
        CreatedWindow(CreateWindowExW(kExStyle, kWindowClass, title.c_str(), kStyle, CW_USEDEFAULT,
                                      CW_USEDEFAULT, 0, 0, owner_.Get(), nullptr, instance, this),
                      kWindowClass));
    dpi_ = DpiOf(window_.Get());
    CreateControls();
    Layout(dpi_);
    Centre();
}

Form1Window::~Form1Window() = default;

TreeViewControl& Form1Window::Tree() const { return *TreeViewOf(zevudar1_); }

HWND Form1Window::btnCommand(int index) const {
    for (const auto& [at, button] : buttons_) {
        if (at == index) {
            return button;
        }
    }
    return nullptr;
}

std::vector<HWND> Form1Window::TabOrder() const {
    std::vector<HWND> order;
    for (const auto& entry : buttons_) {
        order.push_back(entry.second);
    }
    order.insert(order.begin() + form1::kZevudar1TabIndex, Tree().Handle());
    return order;
}

void Form1Window::CreateControls() {
    auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_.Get(), GWLP_HINSTANCE));
    // The dialog manager's tab order is the windows' order: created in tab order.
    for (const auto& layout : form1::kButtons) {
        const std::wstring caption = WideOf(layout.caption);
        // BS_PUSHBUTTON: no button is the default or the cancel button.
        HWND button = CreatedWindow(
            CreateWindowExW(
                0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                0, 0, 0, 0, window_.Get(),
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonIdBase + layout.index)),
                instance, nullptr),
            L"BUTTON");
        buttons_.emplace_back(layout.index, button);
    }
    zevudar1_ = CreateZevudarWindow(window_.Get(), kZevudar1Id, PixelRectOf(form1::kZevudar1, dpi_),
                                    form_.Zevudar1);
    Tree().SetErrorHandler([this](const std::exception& error) { ReportFailure(toolkit_, error); });
}

void Form1Window::Layout(int dpi) {
    dpi_ = dpi;
    RECT frame{0, 0, TwipsToPixels(form1::kWindow.clientWidth, dpi),
               TwipsToPixels(form1::kWindow.clientHeight, dpi)};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    SetWindowPos(window_.Get(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ApplyButtonFont(dpi);
    const auto place = [](HWND child, const RECT& at) {
        SetWindowPos(child, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    for (const auto& layout : form1::kButtons) {
        place(btnCommand(layout.index), PixelRectOf(layout.rect, dpi));
    }
    place(zevudar1_, PixelRectOf(form1::kZevudar1, dpi));
}

void Form1Window::ApplyButtonFont(int dpi) {
    // The platform's message font, as dialogs show it, at the window's resolution.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        return;
    }
    LOGFONTW font = metrics.lfMessageFont;
    font.lfHeight = MulDiv(font.lfHeight, dpi, ScreenDpi());
    UniqueFont created(CreateFontIndirectW(&font));
    for (const auto& entry : buttons_) {
        SendMessageW(entry.second, WM_SETFONT, reinterpret_cast<WPARAM>(created.Get()), TRUE);
    }
    buttonFont_ = std::move(created);
}

void Form1Window::Centre() {
    // Centred on the screen it opens on (its work area), the frame included.
    RECT window{};
    GetWindowRect(window_.Get(), &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window_.Get(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const POINT place =
        CentredPlace(monitor.rcWork, window.right - window.left, window.bottom - window.top);
    SetWindowPos(window_.Get(), nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form1Window::Show(int showCommand) {
    ShowWindow(window_.Get(), showCommand);
    UpdateWindow(window_.Get());
    SetFocus(TabOrder().front());
}

bool Form1Window::HandleDialogMessage(MSG& message) {
    if (!IsWindow(window_.Get()) || !IsDialogMessageW(window_.Get(), &message)) {
        return false;
    }
    ShowFocusedButtonOnly();
    return true;
}

void Form1Window::ShowFocusedButtonOnly() {
    // The dialog manager marks the button it moves the focus to as the default one
    // (BS_DEFPUSHBUTTON) and, without a default button of the window's own, never takes the
    // mark back: no button is the default, so only the focused one may look so.
    const HWND focused = GetFocus();
    for (const auto& entry : buttons_) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(entry.second, GWL_STYLE));
        if (entry.second != focused && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            SendMessageW(entry.second, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
    }
}

LRESULT CALLBACK Form1Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = WindowOwnerOf<Form1Window>(window, message, lParam);
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        self->window_.Release();  // destroyed already
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (!self->window_.Get()) {
        self->window_.Reset(window);  // messages sent while CreateWindowExW runs
    }
    return self->OnMessage(message, wParam, lParam);
}

LRESULT Form1Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam));
            return 0;
        case WM_ACTIVATE:
            // As a dialog does: the control that had the focus when another window (a
            // message box) took the activation has it again when the window gets it back.
            if (LOWORD(wParam) == WA_INACTIVE) {
                if (const HWND focused = GetFocus();
                    focused != nullptr && IsChild(window_.Get(), focused)) {
                    lastFocus_ = focused;
                }
                return 0;
            }
            if (lastFocus_ != nullptr && IsWindow(lastFocus_) &&
                IsChild(window_.Get(), lastFocus_)) {
                SetFocus(lastFocus_);
                ShowFocusedButtonOnly();
                return 0;
            }
            return DefWindowProcW(window_.Get(), message, wParam, lParam);
        case WM_CLOSE:
            // The close box ends the program, as "Be&enden" does.
            DestroyWindow(window_.Get());
            PostQuitMessage(0);
            return 0;
        case WM_DPICHANGED: {
            const auto& suggested = *reinterpret_cast<const RECT*>(lParam);
            Layout(HIWORD(wParam));
            SetWindowPos(window_.Get(), nullptr, suggested.left, suggested.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            return DefWindowProcW(window_.Get(), message, wParam, lParam);
    }
}

void Form1Window::OnCommand(int id) {
    if (id == IDOK) {
        // Enter: the dialog manager asks for the default button, and there is none; a
        // focused button is pressed.
        for (const auto& [index, button] : buttons_) {
            if (button == GetFocus()) {
                Click(index);
                return;
            }
        }
        return;
    }
    if (id >= kButtonIdBase && id < kButtonIdBase + 100) {
        Click(id - kButtonIdBase);
    }
}

void Form1Window::Click(int index) {
    try {
        form_.btnCommand_Click(index);
    } catch (const std::exception& error) {
        ReportFailure(toolkit_, error);
    }
}

int RunMessageLoop(Form1Window& window, const MessageFilter& before) {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (before && before(message)) {
            continue;
        }
        if (window.HandleDialogMessage(message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace ruroviz::win32
