#include "control/win32/ZevudarWindow.h"

#include <exception>

#include "control/ErrorReport.h"
#include "control/Zevudar.h"
#include "control/win32/Input.h"
#include "control/win32/WindowClass.h"
#include "control/win32/WindowFailure.h"
#include "sysinfo/win32/AnsiText.h"

namespace ruroviz::win32 {

namespace {

// WinUser.h, Windows 10 1607: sent to each child after its top-level window's resolution
// changed (declared only for newer targets than ours).
constexpr UINT kDpiChangedAfterParent = 0x02E3;

// A failure inside an event, where the host set no handler of its own: shown as the host
// shows any failure, through its toolkit's message box, titled as the window the control
// sits in.
void ReportThroughHost(HWND window, Zevudar& control, const std::exception& error) {
    // A title longer than 255 characters is cut to fit, its terminating null included in the 256.
    wchar_t title[256] = {};
    GetWindowTextW(GetAncestor(window, GA_ROOT), title, 256);
    control.Toolkit().ShowMessageBox(
        {TextOf(title), ErrorReportText(error), MessageIcon::Critical, MessageButtons::Ok});
}

// What the window holds from WM_CREATE to WM_NCDESTROY (GWLP_USERDATA): the control it
// shows and the tree view that shows the control's tree and raises its events.
struct Hosted {
    // The control is passed twice: its tree as the model to show, itself as the receiver of the
    // events. The handler captures the window and the control, not this object.
    explicit Hosted(HWND window, Zevudar& shown)
        : control(shown), tree(window, shown.Tree(), shown) {
        tree.SetErrorHandler([window, &shown](const std::exception& error) {
            ReportThroughHost(window, shown, error);
        });
    }
    Zevudar& control;
    TreeViewControl tree;
};

// What CreateZevudarWindow hands to WM_CREATE: the control, and the failure of making
// what the window holds, which cannot pass through the window system's call back and is
// thrown again once CreateWindowExW has returned.
struct Creation {
    Zevudar& control;
    std::exception_ptr failure;
};

Hosted* HostedIn(HWND window) {
    return reinterpret_cast<Hosted*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

TreeViewControl* TreeOf(HWND window) {
    Hosted* hosted = HostedIn(window);
    return hosted == nullptr ? nullptr : &hosted->tree;
}

// The tree view takes pixels and the control twips, 1440 to the inch: at 96 dpi a width of 300
// pixels is 4500 twips.
void SizeControl(HWND window, Hosted& hosted, int width, int height) {
    hosted.tree.Resize(width, height);
    const int dpi = DpiOf(window);
    hosted.control.SetSize(PixelsToTwips(width, dpi), PixelsToTwips(height, dpi));
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Hosted* hosted = HostedIn(window);
    TreeViewControl* tree = TreeOf(window);
    switch (message) {
        case WM_CREATE: {
            const auto& create = *reinterpret_cast<const CREATESTRUCTW*>(lParam);
            auto* creation = static_cast<Creation*>(create.lpCreateParams);
            if (creation == nullptr) {
                return -1;
            }
            try {
                // Held by the window from here on: WM_NCDESTROY deletes it.
                auto* created = new Hosted(window, creation->control);
                SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
                SizeControl(window, *created, create.cx, create.cy);
            } catch (...) {
                creation->failure = std::current_exception();
                return -1;  // CreateWindowExW destroys the window and returns NULL
            }
            return 0;
        }
        case WM_SIZE:
            if (hosted != nullptr) {
                SizeControl(window, *hosted, LOWORD(lParam), HIWORD(lParam));
            }
            return 0;
        case WM_NOTIFY:
            if (tree != nullptr) {
                LRESULT result = 0;
                if (tree->OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result)) {
                    return result;
                }
            }
            break;
        case WM_SETFOCUS:
            if (tree != nullptr) {
                SetFocus(tree->Handle());
            }
            return 0;
        case kDpiChangedAfterParent:
            if (tree != nullptr) {
                tree->DpiChanged();
            }
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            delete hosted;
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool RegisterZevudarClass(HINSTANCE instance) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    return RegisterWindowClass(instance, kZevudarClassName, &WindowProc);
}

HWND CreateZevudarWindow(HWND parent, int id, const RECT& pixels, Zevudar& control) {
    auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    if (!RegisterZevudarClass(instance)) {
        FailWindowCall("RegisterClassExW", kZevudarClassName);
    }
    Creation creation{control, nullptr};
    HWND window = CreateWindowExW(
        WS_EX_CONTROLPARENT, kZevudarClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
        pixels.left, pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, &creation);
    if (creation.failure) {
        std::rethrow_exception(creation.failure);
    }
    return CreatedWindow(window, kZevudarClassName);
}

TreeViewControl* TreeViewOf(HWND zevudarWindow) {
    // The class must match before the user data is read as a Hosted, since another class may keep
    // anything there. A longer name is cut to 15 characters and still differs.
    wchar_t name[16] = {};
    if (GetClassNameW(zevudarWindow, name, 16) == 0 ||
        std::wstring_view(name) != kZevudarClassName) {
        return nullptr;
    }
    return TreeOf(zevudarWindow);
}

}  // namespace ruroviz::win32
