// The Win32 window of Form1 on the demo snapshot (Wine's null graphics driver): its
// measures and frame, its buttons' places and tab order, the dialog manager's keys, what
// the buttons do, the "Eigenschaften" box after a node click, and the toolkit's boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "control/Zevudar.h"
#include "control/win32/Input.h"
#include "host/win32/Form1Window.h"
#include "host/win32/Win32HostToolkit.h"
#include "tests/support/Form1Design.h"
#include "tests/win32/view/Win32Fixtures.h"

namespace ruroviz::win32 {
namespace {

// Drives a real Form1Window by sent messages and simulated keys, and checks what the user would
// see and what Form1 asks of its toolkit. DemoWindow joins the demo services, a form and its shown
// window to a recording toolkit, so that message boxes, pointer changes and the end of the program
// become lists and counts to compare. The tests of Win32HostToolkit open real message boxes
// instead: BoxWatch hooks the thread, copies an opened box into a ShownBox and posts the answer
// that lets the blocked call return. A test builds its own window, so focus and recorded calls
// start afresh.
struct DemoWindow {
    DemoWindow()
        : services(test::DemoServices()),
          form(toolkit, *services),
          window(form, toolkit, GetModuleHandleW(nullptr)) {
        // Set in the body, when notices, the last member, already exists; notices given while the
        // window is being built are not recorded.
        form.SetPropertyChangedListener(
            [this](std::string_view name) { notices.emplace_back(name); });
        window.Show(SW_SHOWNORMAL);
        test::Pump();
    }
    // A key as the message loop hands it to the dialog manager, then to the window.
    void Key(HWND to, UINT message, WPARAM key, LPARAM flags = 1) {
        // The last two fields, time and pointer position, are left at zero.
        MSG msg{to, message, key, flags, 0, {}};
        // A message the dialog manager takes must not be dispatched again. For the others
        // TranslateMessage merely posts the character message, which is still queued when
        // DispatchMessageW returns; the Pump below is there to deliver it.
        if (!window.HandleDialogMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        test::Pump();
    }

    // Members are initialised in the order of their declaration, whatever the constructor's list
    // says: toolkit and services must stand before the form built on them, and the form before its
    // window. Destruction runs the other way, so the window goes before the form.
    ruroviz::test::RecordingToolkit toolkit;
    std::unique_ptr<snapshot::SnapshotServices> services;
    Form1 form;
    Form1Window window;
    std::vector<std::string> notices;
};

// The child's outer rectangle in the client coordinates of `parent`.
RECT ClientRectOf(HWND child, HWND parent) {
    RECT place{};
    GetWindowRect(child, &place);
    // A RECT is laid out as two POINTs, hence the count of 2; the null source window stands for
    // the screen, whose coordinates GetWindowRect gives.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The buffer holds 127 characters and the terminator; a longer title would come back cut.
std::string TextOfWindow(HWND window) {
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    return TextOf(text);
}

// RECT has no operator== of its own.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Form1Window, IsAFixedOwnedDialogCentredWithTheDesignsClientArea) {
    DemoWindow demo;
    const HWND window = demo.window.Handle();
    const int dpi = demo.window.Dpi();
    EXPECT_EQ(TextOfWindow(window), "Ruroviz");
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, TwipsToPixels(ruroviz::test::kDesignedClientWidth, dpi));
    EXPECT_EQ(client.bottom, TwipsToPixels(ruroviz::test::kDesignedClientHeight, dpi));
    // Plain numbers beside the computed ones: an error inside TwipsToPixels would shift both sides
    // of the checks above alike, but not these.
    if (dpi == 96) {
        EXPECT_EQ(client.right, 744);
        EXPECT_EQ(client.bottom, 514);
    }

    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    // None of the three bits may be set, so the masked value is compared with 0; the next check
    // wants both of its bits, so it compares with the mask itself.
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
    EXPECT_NE(exStyle & WS_EX_DLGMODALFRAME, 0u);
    // No taskbar button: owned by a hidden window, and neither a tool window nor an
    // application window.
    EXPECT_EQ(exStyle & (WS_EX_TOOLWINDOW | WS_EX_APPWINDOW), 0u);
    EXPECT_EQ(GetWindow(window, GW_OWNER), demo.window.Owner());
    EXPECT_FALSE(IsWindowVisible(demo.window.Owner()));
    EXPECT_TRUE(IsWindowVisible(window));

    RECT frame{};
    GetWindowRect(window, &frame);
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless cbSize is filled in beforehand.
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The work area leaves out the taskbar, so the margins are measured against it and not against
    // the whole monitor.
    const RECT& area = monitor.rcWork;
    // An odd remainder cannot be halved evenly, so opposite margins may differ by one pixel: 1024
    // - 759 leaves 265, that is 132 and 133.
    EXPECT_LE(std::abs((frame.left - area.left) - (area.right - frame.right)), 1);
    EXPECT_LE(std::abs((frame.top - area.top) - (area.bottom - frame.bottom)), 1);
}

TEST(Form1Window, ButtonsHaveTheirCaptionsPlacesAndTabOrder) {
    DemoWindow demo;
    const HWND window = demo.window.Handle();
    const int dpi = demo.window.Dpi();
    const auto order = demo.window.TabOrder();
    // One more than the buttons, for the tree. It is an ASSERT because order is indexed below.
    ASSERT_EQ(order.size(), std::size(ruroviz::test::kDesignedButtons) + 1);
    // The expected design is shared; the lambda merely reports what this window shows for a button
    // index, so the comparison itself is not in this test.
    ruroviz::test::ExpectButtonsAsDesigned(
        dpi, [&](int index) -> std::optional<ruroviz::test::ShownButton> {
            const HWND button = demo.window.btnCommand(index);
            // An index without a button is reported as nullopt rather than as an empty button.
            if (button == nullptr) {
                return std::nullopt;
            }
            const RECT place = ClientRectOf(button, window);
            // The button's kind sits in the low style bits and is a number, not a set of flags, so
            // it is masked out and compared whole. Anything but BS_PUSHBUTTON counts as the
            // default look.
            const auto type =
                static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE)) & BS_TYPEMASK;
            // The position in the tab order; a button that is not in it gives nullopt, not the end
            // position.
            const auto tab = std::find(order.begin(), order.end(), button);
            return ruroviz::test::ShownButton{
                TextOfWindow(button),
                {place.left, place.top, place.right - place.left, place.bottom - place.top},
                type != static_cast<DWORD>(BS_PUSHBUTTON),
                tab == order.end() ? std::nullopt
                                   : std::optional<std::size_t>(std::size_t(tab - order.begin()))};
        });
    EXPECT_TRUE(Same(ClientRectOf(demo.window.Zevudar1(), window),
                     PixelRectOf(ruroviz::test::kDesignedZevudar1, dpi)));
    // order[4] is the tree's window. Measured inside its parent it must start at 0,0 and have the
    // parent's full size, so it covers the control completely.
    EXPECT_TRUE(Same(ClientRectOf(order[4], demo.window.Zevudar1()),
                     RECT{0, 0, TwipsToPixels(ruroviz::test::kDesignedZevudar1.width, dpi),
                          TwipsToPixels(ruroviz::test::kDesignedZevudar1.height, dpi)}));

    // The Tab key walks that order, into the control's tree and round to the first again.
    SetFocus(order[0]);
    // The start and five Tabs make six entries; the last equals the first, which shows that the
    // walk wraps round.
    std::vector<HWND> walked{GetFocus()};
    for (int step = 0; step < 5; ++step) {
        demo.Key(GetFocus(), WM_KEYDOWN, VK_TAB);
        walked.push_back(GetFocus());
    }
    EXPECT_EQ(walked,
              (std::vector<HWND>{order[0], order[1], order[2], order[3], order[4], order[0]}));
}

TEST(Form1Window, ButtonsDoWhatForm1Says) {
    DemoWindow demo;
    // BM_CLICK is sent, not posted: the handler has run by the time the call returns, so the box
    // is already recorded.
    SendMessageW(demo.window.btnCommand(2), BM_CLICK, 0, 0);
    ASSERT_EQ(demo.toolkit.boxes.size(), 1u);
    EXPECT_EQ(demo.toolkit.boxes[0].title, "Eigenschaften");
    // No node has been clicked yet, so the three labels stand with nothing after them.
    EXPECT_EQ(demo.toolkit.boxes[0].text, "NodeText: \r\nFullPath: \r\nParentText: \r\n");
    EXPECT_EQ(demo.toolkit.boxes[0].icon, MessageIcon::Information);
    EXPECT_EQ(demo.toolkit.boxes[0].buttons, MessageButtons::Ok);

    // Counted relative to the value before the click, since building the window may already have
    // reset the model.
    const int resets = demo.window.Tree().Model().Resets();
    SendMessageW(demo.window.btnCommand(0), BM_CLICK, 0, 0);
    // The order matters: the hourglass comes first and the default pointer last, so the wait
    // cursor does not stay after the refresh.
    EXPECT_EQ(demo.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));
    EXPECT_EQ(demo.window.Tree().Model().Resets(), resets + 1);

    SendMessageW(demo.window.btnCommand(4), BM_CLICK, 0, 0);
    ASSERT_EQ(demo.toolkit.boxes.size(), 2u);
    EXPECT_EQ(demo.toolkit.boxes[1].title, "Zevudar - ActiveX");

    // Checked before the click as well, so that the 1 below can come from this button alone.
    EXPECT_EQ(demo.toolkit.ends, 0);
    SendMessageW(demo.window.btnCommand(5), BM_CLICK, 0, 0);
    EXPECT_EQ(demo.toolkit.ends, 1);
}

TEST(Form1Window, EnterPressesTheFocusedButtonAndAccessKeysTheirs) {
    DemoWindow demo;
    SetFocus(demo.window.btnCommand(2));
    demo.Key(GetFocus(), WM_KEYDOWN, VK_RETURN);
    ASSERT_EQ(demo.toolkit.boxes.size(), 1u);
    EXPECT_EQ(demo.toolkit.boxes[0].title, "Eigenschaften");

    // The focus is put on a different button, so the box that follows must come from the access
    // key and not from the focused button.
    SetFocus(demo.window.btnCommand(0));
    // Bit 29 of the flags says that Alt is held; the low 1 is the repeat count.
    demo.Key(GetFocus(), WM_SYSCHAR, 'b', 1 | (1 << 29));  // Alt+B: "Ü&ber..."
    ASSERT_EQ(demo.toolkit.boxes.size(), 2u);
    EXPECT_EQ(demo.toolkit.boxes[1].title, "Zevudar - ActiveX");

    // Enter in the tree presses nothing: no button is the default.
    SetFocus(demo.window.Tree().Handle());
    // The count of boxes stays at 2 from the steps before.
    demo.Key(GetFocus(), WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(demo.toolkit.boxes.size(), 2u);
}

// Enter and Escape in the tree: the window has no default or cancel button, so the keys
// are the tree's, as every other key is. On a focused button, Enter presses it (above).
TEST(Form1Window, EnterAndEscapeInTheTreeGiveTheTreesKeyEvents) {
    for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        // A new window for each key, so the events of Enter and Escape do not run together.
        DemoWindow demo;
        ruroviz::test::RecordingSink sink;
        demo.form.Zevudar1.SetEventSink(&sink);
        const HWND tree = demo.window.Tree().Handle();
        SetFocus(tree);
        demo.Key(tree, WM_KEYDOWN, key);
        // The flags of a real release: repeat count 1, bit 30 for a key that was down before and
        // bit 31 for the key going up.
        demo.Key(tree, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
        const std::string code = std::to_string(key);
        // For Enter, code 13, this is "KeyDown 13 0", "KeyPress 13", "KeyUp 13 0". The middle one
        // arises from the character message that TranslateMessage posts, so it also shows that the
        // key passed the dialog manager untouched.
        EXPECT_EQ(sink.events,
                  (std::vector<std::string>{"KeyDown " + code + " 0", "KeyPress " + code,
                                            "KeyUp " + code + " 0"}));
        EXPECT_TRUE(demo.toolkit.boxes.empty());
        EXPECT_EQ(GetFocus(), tree);
    }
}

// Only the focused button may look like the default one, whatever moved the focus.
TEST(Form1Window, NoButtonButTheFocusedOneShowsTheDefaultBorder) {
    DemoWindow demo;
    SetFocus(demo.window.btnCommand(0));
    const struct {
        UINT message;
        WPARAM key;
        LPARAM flags;
    } steps[] = {
        {WM_KEYDOWN, VK_TAB, 1},           // to "Über..."
        {WM_SYSCHAR, 'i', 1 | (1 << 29)},  // Alt+I: "Informationen"
        {WM_KEYDOWN, VK_ESCAPE, 1},        // nothing to cancel
        {WM_SYSCHAR, 'a', 1 | (1 << 29)},  // Alt+A: "Aktualisieren"
        {WM_KEYDOWN, VK_TAB, 1},           // to "Über..."
        {WM_KEYDOWN, VK_TAB, 1},           // to "Beenden"
        {WM_KEYDOWN, VK_TAB, 1},           // to "Informationen"
        {WM_KEYDOWN, VK_TAB, 1},           // to the tree
    };
    for (std::size_t step = 0; step < std::size(steps); ++step) {
        // The key goes to whichever window has the focus after the previous step, so the order of
        // the steps cannot be changed freely.
        demo.Key(GetFocus(), steps[step].message, steps[step].key, steps[step].flags);
        for (const int index : {0, 2, 4, 5}) {
            const HWND button = demo.window.btnCommand(index);
            const auto type =
                static_cast<DWORD>(GetWindowLongPtrW(button, GWL_STYLE)) & BS_TYPEMASK;
            // The focused button may have either look and is not checked.
            if (button != GetFocus()) {
                EXPECT_EQ(type, static_cast<DWORD>(BS_PUSHBUTTON))
                    << "step " << step << ", button " << index;
            }
        }
    }
}

TEST(Form1Window, OpensCentredOnTheWorkAreaAndWhereLargerAtItsTopLeft) {
    // Each axis is worked out alone. In the first case (1024 - 760) / 2 = 132 and (768 - 550) / 2
    // = 109; the second adds the area's origin, giving 232 and 159. At 800x480 the width fits,
    // (800 - 760) / 2 = 20, but 550 exceeds 480, so the top stays at the area's own. The last area
    // begins at -1280: a window too wide for it starts there and not at 0, while its height still
    // centres at 237.
    const struct {
        RECT area;
        int width, height;
        POINT place;
    } cases[] = {
        {{0, 0, 1024, 768}, 760, 550, {132, 109}},
        {{100, 50, 1124, 818}, 760, 550, {232, 159}},
        {{0, 0, 640, 480}, 760, 550, {0, 0}},
        {{0, 0, 800, 480}, 760, 550, {20, 0}},
        {{-1280, 0, 0, 1024}, 2000, 550, {-1280, 237}},
    };
    for (const auto& c : cases) {
        const POINT place = CentredPlace(c.area, c.width, c.height);
        EXPECT_EQ(place.x, c.place.x) << c.area.right << "x" << c.area.bottom;
        EXPECT_EQ(place.y, c.place.y) << c.area.right << "x" << c.area.bottom;
    }
}

TEST(Form1Window, AFailureIsReportedWithOneTextAtTheStartAndOfACommand) {
    ruroviz::test::RecordingToolkit toolkit;
    // A ControlError is shown by its number; another exception, as in the next call, by its own
    // message. Title and icon come from ReportFailure.
    ReportFailure(toolkit, ControlError(382));
    ReportFailure(toolkit, std::runtime_error("creating the window: CreateWindowExW failed"));
    ASSERT_EQ(toolkit.boxes.size(), 2u);
    EXPECT_EQ(toolkit.boxes[0].title, "Ruroviz");
    EXPECT_EQ(toolkit.boxes[0].text, "Laufzeitfehler '382'");
    EXPECT_EQ(toolkit.boxes[0].icon, MessageIcon::Critical);
    EXPECT_EQ(toolkit.boxes[1].text, "creating the window: CreateWindowExW failed");
}

TEST(Form1Window, AClickOnEigenschaftenFillsTheInformationBoxWithTheAtPath) {
    DemoWindow demo;
    auto& nodes = demo.form.Zevudar1.Nodes();
    // The node must be opened to view before the click, because the click is aimed at the
    // rectangle of its text in the tree view.
    nodes.Find("C2A")->EnsureVisible();
    const HWND tree = demo.window.Tree().Handle();
    const HTREEITEM item = demo.window.Tree().Model().ItemOf(nodes.Find("C2A")->Index());
    ASSERT_NE(item, nullptr);
    // Drops what the set-up has notified, so that the list below holds the click's notices alone.
    demo.notices.clear();

    test::ClickAt(tree, test::CentreOf(test::TextRectOf(tree, item)));

    EXPECT_EQ(demo.notices, (std::vector<std::string>{"FullPath", "NodeText", "ParentText"}));
    const auto& modelTree = demo.form.Zevudar1.Tree();
    // The process's name is read from the model and not written out here, so the expected path,
    // "Prozesse@" and the name and "@Eigenschaften", follows the demo data.
    const std::string process(modelTree.TextOf(modelTree.ParentIndex(nodes.Find("C2A")->Index())));
    SendMessageW(demo.window.btnCommand(2), BM_CLICK, 0, 0);
    ASSERT_EQ(demo.toolkit.boxes.size(), 1u);
    EXPECT_EQ(demo.toolkit.boxes[0].text, "NodeText: Eigenschaften\r\nFullPath: Prozesse@" +
                                              process + "@Eigenschaften\r\nParentText: " + process +
                                              "\r\n");

    // A rebuild keeps the texts of the node clicked before it.
    SendMessageW(demo.window.btnCommand(0), BM_CLICK, 0, 0);
    SendMessageW(demo.window.btnCommand(2), BM_CLICK, 0, 0);
    ASSERT_EQ(demo.toolkit.boxes.size(), 2u);
    // Compared with the first box rather than with a literal: the rebuild in between must change
    // nothing in the text.
    EXPECT_EQ(demo.toolkit.boxes[1].text, demo.toolkit.boxes[0].text);
}

TEST(Form1Window, TheCloseBoxEndsTheProgram) {
    DemoWindow demo;
    // Sent, so the window is already destroyed when the call returns.
    SendMessageW(demo.window.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(demo.window.Handle()));
    MSG quit{};
    // PM_REMOVE also takes the quit message out of the thread's queue; left there, it would reach
    // the message handling of a later test.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(Win32HostToolkit, BoxesTakeTheRequestsButtonsAndIconModalToTheirOwner) {
    const struct {
        MessageIcon icon;
        MessageButtons buttons;
        UINT type;
    } cases[] = {
        {MessageIcon::Information, MessageButtons::Ok, MB_OK | MB_ICONINFORMATION},
        {MessageIcon::Critical, MessageButtons::OkCancel, MB_OKCANCEL | MB_ICONERROR},
        {MessageIcon::Question, MessageButtons::YesNo, MB_YESNO | MB_ICONQUESTION},
        {MessageIcon::Exclamation, MessageButtons::YesNoCancel, MB_YESNOCANCEL | MB_ICONWARNING},
        {MessageIcon::None, MessageButtons::RetryCancel, MB_RETRYCANCEL},
        {MessageIcon::None, MessageButtons::AbortRetryIgnore, MB_ABORTRETRYIGNORE},
    };
    for (const auto& c : cases) {
        const MessageBoxRequest request{"t", "x", c.icon, c.buttons};
        // MB_APPLMODAL has the value 0 and changes no bit; it names the modality expected.
        // MessageIcon::None adds no icon bit either, as the last two cases show.
        EXPECT_EQ(MessageBoxTypeOf(request), c.type | MB_APPLMODAL) << c.type;
    }
    EXPECT_EQ(ResultOf(IDNO), MessageResult::No);
    EXPECT_EQ(ResultOf(IDCANCEL), MessageResult::Cancel);
    // MessageBoxW returns 0 when it could not show the box; that becomes Ok.
    EXPECT_EQ(ResultOf(0), MessageResult::Ok);
}

// A message box as MessageBoxW shows it: its owner, title, text and buttons, read when it
// has opened (after WM_INITDIALOG), and then answered with `answer`.
struct ShownBox {
    HWND owner = nullptr;
    std::string title;
    std::string text;
    // The control ids, such as IDYES and IDNO, in the order in which the box's children are
    // walked.
    std::vector<int> buttons;
    // True once an icon control was found that really holds an icon.
    bool icon = false;
};

// MessageBoxW does not return until the box is answered, so the test cannot look at it from
// outside; the hook does so from within the call. The watch must live around that call, and one at
// a time per thread, as Current() holds a single pointer.
class BoxWatch {
  public:
    explicit BoxWatch(int answer) {
        // Pointer and answer are set before the hook is installed, so that it finds both from its
        // first call on.
        Current() = this;
        answer_ = answer;
        // WH_CALLWNDPROCRET runs after the window procedure has handled the message, so on
        // WM_INITDIALOG the box is already filled. No module handle is needed for a hook on a
        // thread of this process with its procedure in this process.
        hook_ =
            SetWindowsHookExW(WH_CALLWNDPROCRET, &BoxWatch::Hook, nullptr, GetCurrentThreadId());
    }
    ~BoxWatch() {
        // The hook goes first, then the pointer it uses.
        UnhookWindowsHookEx(hook_);
        Current() = nullptr;
    }
    // A copy would remove the same hook a second time, and Current() would still point to the
    // original.
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    std::vector<ShownBox> boxes;

  private:
    // A hook carries no data of its own: the watch of this thread.
    static BoxWatch*& Current() {
        // Per thread, like the hook, which is installed for the creating thread alone.
        thread_local BoxWatch* current = nullptr;
        return current;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        // Only names the structure; its fields are read after the check for HC_ACTION, because &&
        // stops at the first false operand.
        const auto& call = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        wchar_t name[16] = {};
        // WM_INITDIALOG of other windows is filtered out by the class name: "#32770" is the
        // system's class for dialogs, message boxes among them.
        if (code == HC_ACTION && call.message == WM_INITDIALOG && Current() != nullptr &&
            GetClassNameW(call.hwnd, name, 16) && std::wstring_view(name) == L"#32770") {
            Current()->Read(call.hwnd);
        }
        // The hook passes every call on, matched or not; the first argument is ignored by the
        // system, so null will do.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    void Read(HWND box) {
        ShownBox shown;
        shown.owner = GetWindow(box, GW_OWNER);
        shown.title = TextOfBox(box);
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t kind[16] = {};
            GetClassNameW(child, kind, 16);
            const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
            // Children are told apart by class first: a button's low style bits mean something
            // else than a static control's, so SS_TYPEMASK is looked at only after buttons are
            // excluded.
            if (std::wstring_view(kind) == L"Button") {
                shown.buttons.push_back(GetDlgCtrlID(child));
            } else if ((style & SS_TYPEMASK) == SS_ICON) {
                shown.icon |= SendMessageW(child, STM_GETICON, 0, 0) != 0;
            } else if (!TextOfBox(child).empty()) {
                // Appended, so that a text spread over several controls is kept in full.
                shown.text += TextOfBox(child);
            }
        }
        boxes.push_back(shown);
        // Posted, not sent: the box is still inside its initialisation here, and its own message
        // loop takes the answer up afterwards. The id in the low word with 0 above it is what a
        // click on that button gives.
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer_), 0);
    }
    static std::string TextOfBox(HWND window) {
        wchar_t text[512] = {};
        GetWindowTextW(window, text, 512);
        return TextOf(text);
    }

    HHOOK hook_ = nullptr;
    int answer_ = IDOK;
};

TEST(Win32HostToolkit, ShowsMessageBoxWOwnedByTheWindowWithTheRequestsTitleTextAndButtons) {
    // The window gets this recorder, while the toolkit under test is a separate object called
    // directly; so the boxes seen below are real ones.
    ruroviz::test::RecordingToolkit unused;
    auto services = test::DemoServices();
    Form1 form(unused, *services);
    Form1Window window(form, unused, GetModuleHandleW(nullptr));
    window.Show(SW_SHOWNORMAL);
    Win32HostToolkit toolkit;
    toolkit.SetWindow(window.Handle());
    {
        // The block ends this watch before the next one is created; otherwise its destructor would
        // clear the newer watch's pointer.
        BoxWatch watch(IDOK);
        const MessageResult result = toolkit.ShowMessageBox(
            {"Eigenschaften", "NodeText: Über\r\nFullPath: \r\nParentText: \r\n",
             MessageIcon::Information, MessageButtons::Ok});
        EXPECT_EQ(result, MessageResult::Ok);
        // An ASSERT, since the checks below read boxes[0].
        ASSERT_EQ(watch.boxes.size(), 1u);
        EXPECT_EQ(watch.boxes[0].owner, window.Handle());
        EXPECT_EQ(watch.boxes[0].title, "Eigenschaften");
        EXPECT_NE(watch.boxes[0].text.find("NodeText: Über"), std::string::npos)
            << watch.boxes[0].text;
        EXPECT_EQ(watch.boxes[0].buttons, std::vector<int>{IDOK});
        EXPECT_TRUE(watch.boxes[0].icon);
    }
    {
        BoxWatch watch(IDNO);
        // The answer posted is the second button, so a result that merely fell back to Ok or to
        // the first button would fail here.
        EXPECT_EQ(
            toolkit.ShowMessageBox({"Frage", "?", MessageIcon::Question, MessageButtons::YesNo}),
            MessageResult::No);
        ASSERT_EQ(watch.boxes.size(), 1u);
        EXPECT_EQ(watch.boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
    }
}

// After a message box the control that had the focus has it again, as in a dialog: the
// keys go on where they were.
TEST(Win32HostToolkit, AfterABoxTheFocusIsWhereItWas) {
    ruroviz::test::RecordingToolkit unused;
    auto services = test::DemoServices();
    Form1 form(unused, *services);
    Form1Window window(form, unused, GetModuleHandleW(nullptr));
    window.Show(SW_SHOWNORMAL);
    test::Pump();
    Win32HostToolkit toolkit;
    toolkit.SetWindow(window.Handle());
    // Two depths are tried: the tree, which lies inside the control, and a button that belongs to
    // the window directly.
    for (const HWND focused : {window.Tree().Handle(), window.btnCommand(4)}) {
        SetFocus(focused);
        {
            BoxWatch watch(IDOK);
            toolkit.ShowMessageBox(
                {"Eigenschaften", "x", MessageIcon::Information, MessageButtons::Ok});
            ASSERT_EQ(watch.boxes.size(), 1u);
        }
        // Lets messages left over from the closing of the box be handled before the focus is
        // compared.
        test::Pump();
        EXPECT_EQ(GetActiveWindow(), window.Handle());
        EXPECT_EQ(GetFocus(), focused);
    }
}

TEST(Win32HostToolkit, ShowsTheWaitCursorAroundARefresh) {
    Win32HostToolkit toolkit;
    toolkit.SetMousePointer(kPointerHourglass);
    EXPECT_TRUE(toolkit.WaitCursorShown());
    // Handles can be compared because LoadCursorW gives the same shared handle for a system cursor
    // each time.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    toolkit.SetMousePointer(kPointerDefault);
    EXPECT_FALSE(toolkit.WaitCursorShown());
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace
}  // namespace ruroviz::win32
