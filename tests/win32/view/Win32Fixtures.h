#pragma once

// Fixtures of the Win32 view's tests: the control over a snapshot in a Zevudar window of
// a plain top-level window, the messages a user's mouse and keys would send, and the
// tree view's items as text.

#include <windows.h>
// The common controls need <windows.h> first.
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "control/Zevudar.h"
#include "control/win32/TreeViewControl.h"
#include "control/win32/ZevudarWindow.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/win32/AnsiText.h"
#include "tests/support/Recorders.h"

namespace ruroviz::test {

using namespace ruroviz::win32;

inline std::unique_ptr<snapshot::SnapshotServices> DemoServices() {
    return std::make_unique<snapshot::SnapshotServices>(
        snapshot::ReadSnapshotFile(RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json"));
}

// Dispatches what is queued for this thread.
inline void Pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The control over the demo machine in a 400 x 300 Zevudar window.
struct HostedControl {
    HostedControl() : services(DemoServices()), control(site, toolkit, *services) {
        control.SetEventSink(&sink);
        parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                 480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        window = CreateZevudarWindow(parent, 1, RECT{0, 0, 400, 300}, control);
        Pump();
    }
    ~HostedControl() { DestroyWindow(parent); }
    HostedControl(const HostedControl&) = delete;
    HostedControl& operator=(const HostedControl&) = delete;

    TreeViewControl& View() const { return *TreeViewOf(window); }
    HWND Tree() const { return View().Handle(); }
    std::uint32_t IndexOf(std::string_view key) const { return control.Nodes().Find(key)->Index(); }
    HTREEITEM ItemOf(std::string_view key) const { return View().Model().ItemOf(IndexOf(key)); }

    ruroviz::test::RecordingSite site;
    ruroviz::test::RecordingToolkit toolkit;
    std::unique_ptr<snapshot::SnapshotServices> services;
    Zevudar control;
    ruroviz::test::RecordingSink sink;
    HWND parent = nullptr;
    HWND window = nullptr;
};

inline std::string ItemText(HWND tree, HTREEITEM item) {
    wchar_t text[512] = {};
    TVITEMW query{};
    query.mask = TVIF_TEXT | TVIF_HANDLE;
    query.hItem = item;
    query.pszText = text;
    query.cchTextMax = 512;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return TextOf(text);
}

inline HTREEITEM Next(HWND tree, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// The texts of the child items of `item` (nullptr: the top level), in the tree view's order.
inline std::vector<std::string> ChildItemTexts(HWND tree, HTREEITEM item) {
    std::vector<std::string> texts;
    HTREEITEM at = item == nullptr ? Next(tree, nullptr, TVGN_ROOT) : Next(tree, item, TVGN_CHILD);
    for (; at != nullptr; at = Next(tree, at, TVGN_NEXT)) {
        texts.push_back(ItemText(tree, at));
    }
    return texts;
}

inline HTREEITEM Selected(HWND tree) { return Next(tree, nullptr, TVGN_CARET); }

// Where `item`'s text is drawn, in the tree view's client area.
inline RECT TextRectOf(HWND tree, HTREEITEM item) {
    RECT place{};
    *reinterpret_cast<HTREEITEM*>(&place) = item;
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&place));
    return place;
}

inline POINT CentreOf(const RECT& place) {
    return {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
}

inline LPARAM PointParam(POINT at) { return MAKELPARAM(at.x, at.y); }

// A click as the mouse gives it: the release already queued when the press arrives, as
// the tree view's drag detection takes it from the queue.
inline void ClickAt(HWND tree, POINT at, UINT down = WM_LBUTTONDOWN, WPARAM keys = MK_LBUTTON) {
    const UINT up = down + 1;  // WM_xBUTTONUP follows WM_xBUTTONDOWN (WinUser.h)
    const WPARAM held = keys & ~static_cast<WPARAM>(MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    PostMessageW(tree, up, held, PointParam(at));
    SendMessageW(tree, down, keys, PointParam(at));
    Pump();
}

// A key as the keyboard gives it: down, the character it types (if any), up.
inline void TypeKey(HWND tree, WPARAM virtualKey, wchar_t character) {
    SendMessageW(tree, WM_KEYDOWN, virtualKey, 1);
    if (character != 0) {
        SendMessageW(tree, WM_CHAR, character, 1);
    }
    SendMessageW(tree, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
    Pump();
}

}  // namespace ruroviz::test
