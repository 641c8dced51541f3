#pragma once

// The "Suchen" box of the Win32 window: a small modal window owned by the dialog, with a
// text field and the list of matches. Enter in the field lists every node whose text
// contains it (Form1::Find), or says "Nicht gefunden"; choosing a line (Enter on it, a double
// click) goes to its node and closes the box; Escape and the close box close it. And the window's
// keys for it: Ctrl+F opens it, F3 goes to the next match. In the tree these reach the
// control's host first, as every key does (KeyDown, KeyPress, KeyUp), and act once
// released where the host swallowed neither press nor release; the key that closes the box
// is the box's, its release reaching nothing else.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/Form1.h"
#include "host/win32/Form1Window.h"

namespace ruroviz::win32 {

class FindBox {
  public:
    using GoTo = std::function<void(std::size_t match)>;

    // Creates the box, shown and focused on its field, over `owner`; `form` and `goTo` must
    // outlive it.
    FindBox(HWND owner, Form1& form, GoTo goTo);
    ~FindBox();
    FindBox(const FindBox&) = delete;
    FindBox& operator=(const FindBox&) = delete;

    HWND Handle() const { return window_.Get(); }
    HWND Field() const { return field_; }
    HWND List() const { return list_; }
    bool Closed() const { return closed_; }
    // The key pressed in the box and not released when it closed (Escape, Enter); 0: none.
    WPARAM HeldKey() const { return held_; }

    // The owner disabled, the box's own message loop until it is closed.
    void RunModal();
    // What Enter does where the focus is: lists the matches (the field) or chooses the
    // current line (the list).
    void Enter();

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ListMatches();
    void Choose();
    void Close();
    void NoteKey(const MSG& message);

    HWND owner_;
    Form1& form_;
    GoTo goTo_;
    HWND field_ = nullptr;  // the box's children: destroyed with it
    HWND list_ = nullptr;
    UniqueFont font_;
    bool closed_ = false;
    WPARAM held_ = 0;
    // Last, so that it is destroyed first, while its procedure can still use the rest.
    UniqueWindow window_;
};

// Selects node `index` in the window's tree view (Form1 has revealed and clicked it).
void SelectNode(Form1Window& window, std::uint32_t index);

// The window's keys for finding, seen by the message loop before the dialog manager:
// Ctrl+F opens the box, F3 goes to the next match (the box where nothing was looked for
// yet), each once the key is up. A key in the tree is dispatched here, so that the window
// knows whether the control's host swallowed it.
class FindKeys {
  public:
    // `window` and `form` must outlive it.
    FindKeys(Form1Window& window, Form1& form) : window_(window), form_(form) {}

    // True where it took the message (dispatched it, or dropped a release that was the
    // box's).
    bool Filter(const MSG& message);

  private:
    // Ctrl+F: 'F'; F3: VK_F3; 0 for any other key.
    static WPARAM FindKeyOf(const MSG& message);
    bool InWindow(HWND target) const;
    void Act(WPARAM key);
    // Dispatches a key message of the tree's; true where its host swallowed the key.
    bool DispatchToTree(const MSG& message);

    Form1Window& window_;
    Form1& form_;
    WPARAM pending_ = 0;           // a find key down, not yet up
    WPARAM releaseToSwallow_ = 0;  // the key that closed the box
};

}  // namespace ruroviz::win32
