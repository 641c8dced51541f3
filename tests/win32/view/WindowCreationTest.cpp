// Making the windows: a window the system refuses is a failure that names the call, the
// window class and the system's reason, and leaves no window of the attempt behind. The
// refusals are made on purpose with a computer-based-training hook, which may veto the
// creation of any window of the thread ("CBTProc callback function", Microsoft Learn).

#include <gtest/gtest.h>

#include <cstddef>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/Form1.h"
#include "host/win32/FindBox.h"
#include "host/win32/Form1Window.h"
#include "tests/win32/view/Win32Fixtures.h"

namespace ruroviz::win32 {
namespace {

using test::HostedControl;

// A class name without the version the manifest's common controls put before it
// ("6.0.2600.2982!Button").
const wchar_t* BareClassName(const wchar_t* name) {
    const wchar_t* bang = wcsrchr(name, L'!');
    return bang == nullptr ? name : bang + 1;
}

// While it lives, the window system refuses the `nth` window of `windowClass` made on this
// thread (0: the first).
class RefusedWindow {
  public:
    RefusedWindow(const wchar_t* windowClass, int nth) {
        refused = windowClass;
        before = nth;
        hook_ = SetWindowsHookExW(WH_CBT, &Veto, nullptr, GetCurrentThreadId());
    }
    ~RefusedWindow() { UnhookWindowsHookEx(hook_); }
    RefusedWindow(const RefusedWindow&) = delete;
    RefusedWindow& operator=(const RefusedWindow&) = delete;

  private:
    static LRESULT CALLBACK Veto(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            const wchar_t* name = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass;
            if (!IS_INTRESOURCE(name) && _wcsicmp(BareClassName(name), refused) == 0 &&
                before-- == 0) {
                SetLastError(ERROR_ACCESS_DENIED);  // the reason the failure is to give
                return 1;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline thread_local const wchar_t* refused = nullptr;
    static inline thread_local int before = 0;
    HHOOK hook_;
};

BOOL CALLBACK CountWindow(HWND, LPARAM counter) {
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

// The top-level windows of this thread (popups and tooltips among them).
int TopLevelWindows() {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// The windows inside `parent`, its children's children too.
int ChildWindows(HWND parent) {
    int count = 0;
    EnumChildWindows(parent, &CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// What `make` threw; "(nothing thrown)" where it made its windows.
template <typename Make>
std::string FailureOf(Make make) {
    try {
        make();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

TEST(WindowCreation, ARefusedWindowOfTheViewIsAFailureInItsWordsAndLeavesNoWindowBehind) {
    HostedControl hosted;
    const int windows = TopLevelWindows();
    const struct {
        const wchar_t* windowClass;
        int nth;
        const char* words;
    } cases[] = {
        {WC_TREEVIEWW, 0, "CreateWindowExW SysTreeView32: error 5 ("},
        // The second tooltip: the first, made already, goes with the failure.
        {TOOLTIPS_CLASSW, 1, "CreateWindowExW tooltips_class32: error 5 ("},
        {kZevudarClassName, 0, "CreateWindowExW Zevudar: error 5 ("},
    };
    for (const auto& c : cases) {
        const RefusedWindow refused(c.windowClass, c.nth);
        const std::string failure = FailureOf([&] {
            CreateZevudarWindow(hosted.parent, 2, RECT{0, 0, 100, 100}, hosted.control);
        });
        EXPECT_TRUE(StartsWith(failure, c.words)) << c.words << " -> " << failure;
        EXPECT_EQ(TopLevelWindows(), windows) << c.words;
        EXPECT_EQ(GetDlgItem(hosted.parent, 2), nullptr) << c.words;
    }
    // Made straight into a window, the view leaves no tree view there either.
    const int children = ChildWindows(hosted.parent);
    {
        const RefusedWindow refused(TOOLTIPS_CLASSW, 0);
        const std::string failure = FailureOf(
            [&] { TreeViewControl view(hosted.parent, hosted.control.Tree(), hosted.control); });
        EXPECT_TRUE(StartsWith(failure, "CreateWindowExW tooltips_class32: error 5 (")) << failure;
    }
    EXPECT_EQ(ChildWindows(hosted.parent), children);
    // The control's own window is untouched by the failures.
    EXPECT_TRUE(IsWindow(hosted.Tree()));
    EXPECT_EQ(TreeViewOf(hosted.window)->Handle(), hosted.Tree());
}

TEST(WindowCreation, ARefusedWindowOfForm1IsAFailureInItsWordsAndLeavesNoWindowBehind) {
    test::RecordingToolkit toolkit;
    const auto services = test::DemoServices();
    Form1 form(toolkit, *services);
    const int windows = TopLevelWindows();
    const struct {
        const wchar_t* windowClass;
        int nth;
        const char* words;
    } cases[] = {
        {L"Ruroviz.Owner", 0, "CreateWindowExW Ruroviz.Owner: error 5 ("},
        {L"Ruroviz.Form1", 0, "CreateWindowExW Ruroviz.Form1: error 5 ("},
        {L"BUTTON", 2, "CreateWindowExW BUTTON: error 5 ("},
        {WC_TREEVIEWW, 0, "CreateWindowExW SysTreeView32: error 5 ("},
    };
    for (const auto& c : cases) {
        const RefusedWindow refused(c.windowClass, c.nth);
        const std::string failure =
            FailureOf([&] { Form1Window window(form, toolkit, GetModuleHandleW(nullptr)); });
        EXPECT_TRUE(StartsWith(failure, c.words)) << c.words << " -> " << failure;
        EXPECT_EQ(TopLevelWindows(), windows) << c.words;
    }
    // Made whole, its find box fails alike, and the window takes its windows along when it
    // goes.
    auto window = std::make_unique<Form1Window>(form, toolkit, GetModuleHandleW(nullptr));
    const int withWindow = TopLevelWindows();
    EXPECT_GT(withWindow, windows);
    {
        const RefusedWindow refused(L"EDIT", 0);
        const std::string failure =
            FailureOf([&] { FindBox box(window->Handle(), form, [](std::size_t) {}); });
        EXPECT_TRUE(StartsWith(failure, "CreateWindowExW EDIT: error 5 (")) << failure;
        EXPECT_EQ(TopLevelWindows(), withWindow);
    }
    window.reset();
    EXPECT_EQ(TopLevelWindows(), windows);
}

}  // namespace
}  // namespace ruroviz::win32
