// The Win32 window over a snapshot file and its "Suchen" box (Wine's null graphics
// driver): the title names the file; Enter in the field lists the matches, Enter on a line
// goes to its node (selected in the tree view, clicked) and closes the box; F3 goes on.

#include <gtest/gtest.h>

// windows.h first: commctrl.h builds on its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "control/win32/TreeModel.h"
#include "host/win32/FindBox.h"
#include "host/win32/Form1Window.h"
#include "sysinfo/win32/AnsiText.h"
#include "tests/support/Recorders.h"
#include "tests/win32/view/Win32Fixtures.h"

namespace ruroviz::win32 {
namespace {

struct FileWindow {
    FileWindow()
        : form(toolkit, MakeSnapshotFileSource(RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json")),
          window(form, toolkit, GetModuleHandleW(nullptr)) {
        window.Show(SW_SHOWNORMAL);
        form.Load();
        test::Pump();
    }
    // The node the tree view has selected; 0 for none.
    std::uint32_t Selected() const {
        HTREEITEM item = TreeView_GetSelection(window.Tree().Handle());
        TVITEMW data{};
        data.mask = TVIF_PARAM;
        data.hItem = item;
        if (item == nullptr || !TreeView_GetItem(window.Tree().Handle(), &data)) {
            return 0;
        }
        return TreeModel::NodeOf(data.lParam);
    }

    ruroviz::test::RecordingToolkit toolkit;
    Form1 form;
    Form1Window window;
};

std::wstring LineOf(HWND list, int line) {
    const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(line),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

TEST(Win32FindBox, ListsTheMatchesAndGoesToTheChosenOne) {
    FileWindow demo;
    wchar_t title[64] = {};
    GetWindowTextW(demo.window.Handle(), title, 64);
    EXPECT_EQ(std::wstring(title), L"Ruroviz - demo-snapshot.json");

    std::size_t chosen = 99;
    FindBox box(demo.window.Handle(), demo.form, [&](std::size_t match) {
        chosen = match;
        if (const auto index = demo.form.GoToMatch(match)) {
            SelectNode(demo.window, *index);
        }
    });
    wchar_t boxTitle[32] = {};
    GetWindowTextW(box.Handle(), boxTitle, 32);
    EXPECT_EQ(std::wstring(boxTitle), L"Suchen");
    EXPECT_EQ(GetFocus(), box.Field());

    SetWindowTextW(box.Field(), L"NTDLL.dll");
    box.Enter();
    const auto& matches = demo.form.Matches();
    ASSERT_GE(matches.size(), 3u);
    EXPECT_EQ(SendMessageW(box.List(), LB_GETCOUNT, 0, 0), static_cast<LRESULT>(matches.size()));
    EXPECT_EQ(LineOf(box.List(), 0), WideOf(matches[0].line));
    EXPECT_EQ(GetFocus(), box.List());

    SendMessageW(box.List(), LB_SETCURSEL, 1, 0);
    box.Enter();
    test::Pump();
    EXPECT_EQ(chosen, 1u);
    EXPECT_TRUE(box.Closed());
    EXPECT_EQ(demo.Selected(), matches[1].index);
    EXPECT_EQ(demo.form.Zevudar1.FullPath(),
              demo.form.Zevudar1.Tree().FullPathOf(matches[1].index));

    // F3 in the window: the next match, once the key is up.
    FindKeys keys(demo.window, demo.form);
    MSG f3{demo.window.Tree().Handle(), WM_KEYDOWN, VK_F3, 1, 0, {}};
    EXPECT_TRUE(keys.Filter(f3));
    EXPECT_EQ(demo.Selected(), matches[1].index);
    f3.message = WM_KEYUP;
    f3.lParam = static_cast<LPARAM>(0xC0000001u);
    EXPECT_TRUE(keys.Filter(f3));
    EXPECT_EQ(demo.Selected(), matches[2].index);
    // Other keys are the dialog manager's and the tree's.
    MSG down{demo.window.Tree().Handle(), WM_KEYDOWN, VK_DOWN, 1, 0, {}};
    EXPECT_FALSE(keys.Filter(down));
}

// Whether the box opened; it is closed with an Escape pressed in it (its release comes
// later, where the focus then is).
bool boxOpened = false;

void CALLBACK PressEscapeInTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (HWND box = FindWindowW(L"Ruroviz.Suchen", L"Suchen"); box != nullptr) {
        boxOpened = true;
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
    }
}

// Ctrl+F and F3 in the tree, as the window's message loop has them: the host has the whole
// key first; the box opens once it is up, unless the host swallowed it; the release of the
// Escape that closed the box is the box's.
TEST(Win32FindBox, FindKeysReachTheHostFirstAndTheBoxKeepsTheKeyThatClosesIt) {
    const struct {
        WPARAM key;
        bool control;
        bool swallow;
        std::vector<std::string> keys;
    } cases[] = {
        {'F', true, false, {"KeyDown 70 2", "KeyPress 6", "KeyUp 70 2"}},
        {VK_F3, false, false, {"KeyDown 114 0", "KeyUp 114 0"}},
        {'F', true, true, {"KeyDown 70 2", "KeyPress 6", "KeyUp 70 2"}},
        {VK_F3, false, true, {"KeyDown 114 0", "KeyUp 114 0"}},
    };
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    for (const auto& c : cases) {
        FileWindow demo;
        ruroviz::test::RecordingSink sink;
        demo.form.Zevudar1.SetEventSink(&sink);
        // KeyDown's answer: the key swallowed.
        struct Swallowing final : ZevudarEvents {
            explicit Swallowing(ruroviz::test::RecordingSink& to) : sink(to) {}
            void KeyDown(std::int16_t& code, std::int16_t& shift) override {
                sink.KeyDown(code, shift);
                code = 0;
            }
            void KeyPress(std::int16_t& ascii) override { sink.KeyPress(ascii); }
            void KeyUp(std::int16_t& code, std::int16_t& shift) override {
                sink.KeyUp(code, shift);
            }
            ruroviz::test::RecordingSink& sink;
        } swallowing(sink);
        if (c.swallow) {
            demo.form.Zevudar1.SetEventSink(&swallowing);
        }
        const HWND tree = demo.window.Tree().Handle();
        SetFocus(tree);
        BYTE pressed[256];
        std::copy(std::begin(keys), std::end(keys), pressed);
        pressed[VK_CONTROL] = c.control ? 0x80 : 0;
        SetKeyboardState(pressed);
        FindKeys findKeys(demo.window, demo.form);
        boxOpened = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, &PressEscapeInTheBox);
        const auto filtered = [&](MSG message) {
            if (!findKeys.Filter(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            test::Pump();
        };
        filtered(MSG{tree, WM_KEYDOWN, c.key, 1, 0, {}});
        filtered(MSG{tree, WM_KEYUP, c.key, static_cast<LPARAM>(0xC0000001u), 0, {}});
        SetKeyboardState(keys);
        if (boxOpened) {
            filtered(MSG{GetFocus(), WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u), 0, {}});
        }
        KillTimer(nullptr, timer);
        EXPECT_EQ(boxOpened, !c.swallow) << c.key << " " << c.swallow;
        std::vector<std::string> raised;
        std::copy_if(sink.events.begin(), sink.events.end(), std::back_inserter(raised),
                     [](const std::string& event) { return event.rfind("Key", 0) == 0; });
        EXPECT_EQ(raised, c.keys) << c.key << " " << c.swallow;
    }
}

TEST(Win32FindBox, SaysWhenNothingMatchesAndStaysOpen) {
    FileWindow demo;
    FindBox box(demo.window.Handle(), demo.form, [](std::size_t) { ADD_FAILURE() << "went"; });
    SetWindowTextW(box.Field(), L"no such text anywhere");
    box.Enter();
    ASSERT_EQ(SendMessageW(box.List(), LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(LineOf(box.List(), 0), L"Nicht gefunden");
    EXPECT_EQ(GetFocus(), box.Field());
    SendMessageW(box.List(), LB_SETCURSEL, 0, 0);
    SetFocus(box.List());
    box.Enter();
    EXPECT_FALSE(box.Closed());
}

}  // namespace
}  // namespace ruroviz::win32
