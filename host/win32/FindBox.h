#pragma once

// The "Suchen" box of the Win32 window: a small modal window owned by the dialog, with a
// text field and the list of matches. Enter in the field lists every node whose text
// contains it (Form1::Find), or says "Nicht gefunden"; choosing a line (Enter on it, a double
// click) goes to its node and closes the box; Escape and the close box close it. And the window's
// keys for it: Ctrl+F opens it, F3 goes to the next match.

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

    HWND owner_;
    Form1& form_;
    GoTo goTo_;
    HWND field_ = nullptr;  // the box's children: destroyed with it
    HWND list_ = nullptr;
    UniqueFont font_;
    bool closed_ = false;
    // Last, so that it is destroyed first, while its procedure can still use the rest.
    UniqueWindow window_;
};

// Selects node `index` in the window's tree view (Form1 has revealed and clicked it).
void SelectNode(Form1Window& window, std::uint32_t index);

// The window's keys for finding, seen by the message loop before the dialog manager:
// Ctrl+F opens the box, F3 goes to the next match (the box where nothing was looked for
// yet). True where it took the message.
bool HandleFindKeys(const MSG& message, Form1Window& window, Form1& form);

}  // namespace ruroviz::win32
