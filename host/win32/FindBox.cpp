#include "host/win32/FindBox.h"

#include <commctrl.h>

#include <exception>
#include <string>
#include <utility>

#include "control/win32/TreeModel.h"
#include "control/win32/WindowClass.h"
#include "control/win32/WindowFailure.h"
#include "host/ErrorReport.h"
#include "sysinfo/win32/AnsiText.h"

namespace ruroviz::win32 {

namespace {

constexpr wchar_t kFindClass[] = L"Ruroviz.Suchen";
constexpr int kFieldId = 100;
constexpr int kListId = 101;

// The box's client area and its margins in pixels at 96 dpi, scaled to the screen's.
constexpr int kClientWidth = 420;
constexpr int kClientHeight = 260;
constexpr int kMargin = 8;
constexpr int kFieldHeight = 22;
constexpr wchar_t kNothingFound[] = L"Nicht gefunden";

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

int Scaled(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

int DpiOfScreen() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

void ReportError(HWND owner, const std::exception& error) {
    const std::wstring text = WideOf(ErrorReportText(error));
    const std::wstring title = WideOf(kErrorTitle);
    MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

}  // namespace

FindBox::FindBox(HWND owner, Form1& form, GoTo goTo)
    : owner_(owner), form_(form), goTo_(std::move(goTo)) {
    auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    if (!RegisterWindowClass(instance, kFindClass, &FindBox::WindowProc, {COLOR_BTNFACE})) {
        FailWindowCall("RegisterClassExW", kFindClass);
    }
    const int dpi = DpiOfScreen();
    RECT frame{0, 0, Scaled(kClientWidth, dpi), Scaled(kClientHeight, dpi)};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    // Centred over the owner.
    RECT over{};
    GetWindowRect(owner, &over);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // The window procedure holds it from its first message on; this is the same window.
    window_.Reset(CreatedWindow(CreateWindowExW(kExStyle, kFindClass, L"Suchen", kStyle,
                                                over.left + (over.right - over.left - width) / 2,
                                                over.top + (over.bottom - over.top - height) / 2,
                                                width, height, owner, nullptr, instance, this),
                                kFindClass));
    const int margin = Scaled(kMargin, dpi);
    const int inner = Scaled(kClientWidth, dpi) - 2 * margin;
    const int fieldHeight = Scaled(kFieldHeight, dpi);
    field_ = CreatedWindow(
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", WideOf(form_.Searched()).c_str(),
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, margin, margin, inner,
                        fieldHeight, window_.Get(),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFieldId)), instance, nullptr),
        L"EDIT");
    const int listTop = 2 * margin + fieldHeight;
    list_ = CreatedWindow(
        CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY |
                            LBS_NOINTEGRALHEIGHT,
                        margin, listTop, inner, Scaled(kClientHeight, dpi) - listTop - margin,
                        window_.Get(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                        instance, nullptr),
        L"LISTBOX");
    // The message font, as dialogs show it.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        font_.Reset(CreateFontIndirectW(&metrics.lfMessageFont));
        SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
        SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    }
    SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(Scaled(1200, dpi)), 0);
    ShowWindow(window_.Get(), SW_SHOW);
    SendMessageW(field_, EM_SETSEL, 0, -1);
    SetFocus(field_);
}

FindBox::~FindBox() = default;

void FindBox::RunModal() {
    EnableWindow(owner_, FALSE);
    MSG message{};
    while (!closed_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        NoteKey(message);
        if (IsDialogMessageW(window_.Get(), &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));  // for the window's own loop
    }
    // The owner is enabled before the box goes, so that it is the one activated.
    EnableWindow(owner_, TRUE);
    SetActiveWindow(owner_);
    window_.Reset();
}

void FindBox::NoteKey(const MSG& message) {
    const bool repeat = (message.lParam & (1 << 30)) != 0;  // the previous key state: down
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && !repeat) {
        held_ = message.wParam;
    } else if ((message.message == WM_KEYUP || message.message == WM_SYSKEYUP) &&
               message.wParam == held_) {
        held_ = 0;
    }
}

void FindBox::Enter() {
    if (GetFocus() == list_) {
        Choose();
    } else {
        ListMatches();
    }
}

void FindBox::ListMatches() {
    const int length = GetWindowTextLengthW(field_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(field_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    for (const auto& match : form_.Find(TextOf(text))) {
        const std::wstring line = WideOf(match.line);
        SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    if (!form_.Matches().empty()) {
        SendMessageW(list_, LB_SETCURSEL, 0, 0);
        SetFocus(list_);
    } else {  // said in the list; the field keeps the focus
        SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNothingFound));
    }
}

void FindBox::Choose() {
    const LRESULT line = SendMessageW(list_, LB_GETCURSEL, 0, 0);
    if (line == LB_ERR || static_cast<std::size_t>(line) >= form_.Matches().size()) {
        return;  // no line, or the line that says nothing was found
    }
    Close();
    goTo_(static_cast<std::size_t>(line));
}

void FindBox::Close() {
    closed_ = true;
    ShowWindow(window_.Get(), SW_HIDE);
}

LRESULT CALLBACK FindBox::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = WindowOwnerOf<FindBox>(window, message, lParam);
    if (self == nullptr || message == WM_NCDESTROY) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (!self->window_.Get()) {
        self->window_.Reset(window);  // messages sent while CreateWindowExW runs
    }
    return self->OnMessage(message, wParam, lParam);
}

LRESULT FindBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {  // Enter, through the dialog manager
                Enter();
            } else if (LOWORD(wParam) == IDCANCEL) {  // Escape
                Close();
            } else if (LOWORD(wParam) == kListId && HIWORD(wParam) == LBN_DBLCLK) {
                Choose();
            }
            return 0;
        case WM_CLOSE:
            Close();
            return 0;
        default:
            return DefWindowProcW(window_.Get(), message, wParam, lParam);
    }
}

void SelectNode(Form1Window& window, std::uint32_t index) {
    TreeViewControl& tree = window.Tree();
    if (HTREEITEM item = tree.Model().ItemOf(index)) {
        TreeView_SelectItem(tree.Handle(), item);
        TreeView_EnsureVisible(tree.Handle(), item);
    }
}

WPARAM FindKeys::FindKeyOf(const MSG& message) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (message.wParam == 'F' && control) {
        return 'F';
    }
    return message.wParam == VK_F3 && !control ? VK_F3 : 0;
}

bool FindKeys::InWindow(HWND target) const {
    return target == window_.Handle() || IsChild(window_.Handle(), target);
}

bool FindKeys::DispatchToTree(const MSG& message) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return window_.Tree().LastKeySwallowed();
}

bool FindKeys::Filter(const MSG& message) {
    const bool down = message.message == WM_KEYDOWN;
    const bool up = message.message == WM_KEYUP;
    if (!down && !up) {
        return false;
    }
    if (up && releaseToSwallow_ != 0 && message.wParam == releaseToSwallow_) {
        releaseToSwallow_ = 0;
        return true;
    }
    const bool repeat = (message.lParam & (1 << 30)) != 0;
    if (down && !repeat) {
        releaseToSwallow_ = 0;  // another key first
    }
    if (!InWindow(message.hwnd)) {
        return false;
    }
    const bool inTree = message.hwnd == window_.Tree().Handle();
    if (down) {
        const WPARAM key = FindKeyOf(message);
        if (key == 0) {
            pending_ = repeat ? pending_ : 0;
            return false;
        }
        if (!inTree) {
            pending_ = key;  // a button's: the dialog manager and the button go on as ever
            return false;
        }
        pending_ = DispatchToTree(message) ? 0 : key;
        return true;
    }
    if (pending_ == 0 || message.wParam != pending_) {
        return false;
    }
    const WPARAM key = std::exchange(pending_, 0);
    if (inTree && DispatchToTree(message)) {
        return true;
    }
    if (!inTree) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    Act(key);
    return true;
}

void FindKeys::Act(WPARAM key) {
    const auto goTo = [&](auto go) {
        try {
            if (const auto index = go()) {
                SelectNode(window_, *index);
            }
        } catch (const std::exception& error) {
            ReportError(window_.Handle(), error);
        }
    };
    if (key == VK_F3 && !form_.Searched().empty()) {
        goTo([&] { return form_.FindNext(); });
        return;
    }
    FindBox box(window_.Handle(), form_,
                [&](std::size_t match) { goTo([&] { return form_.GoToMatch(match); }); });
    box.RunModal();
    releaseToSwallow_ = box.HeldKey();
}

}  // namespace ruroviz::win32
