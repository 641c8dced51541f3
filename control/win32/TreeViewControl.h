#pragma once

// The common controls' TreeView (WC_TREEVIEWW) over the control's tree: items through a
// TreeModel, the appearance properties as the tree view's own styles and messages, and its
// input raised through the control's Tree_* relays in the values the tree's events carry.
//
//   BorderStyle 0           no border; 1: WS_EX_CLIENTEDGE (Appearance 1, 3-D) or
//                           WS_BORDER (Appearance 0, flat)
//   HideSelection false     TVS_SHOWSELALWAYS
//   Indentation (twips)     TVM_SETINDENT, in pixels at the window's resolution
//   LineStyle 1             TVS_LINESATROOT
//   Style (0 to 7)          TVS_HASLINES (lines), TVS_HASBUTTONS (plus/minus), the image
//                           list attached (pictures)
//   Sorted                  the items' order (TVM_SORTCHILDRENCB)
//   ToolTipText             a tooltip over the whole tree (TTM_ADDTOOLW), none when empty
//   Enabled                 EnableWindow
//   Font                    a real font (WM_SETFONT) from the shared font object; a change
//                           made through that object reaches the tree view too
//
// Events, in order. A left click on a node: MouseDown, MouseUp, NodeClick (where the
// press selected another node: the tree view's TVN_SELCHANGED), Click (NM_CLICK, raised
// once the release has been). Other buttons: MouseDown and MouseUp only. A double click's
// second press: MouseDown, DblClick (NM_DBLCLK; the node opens or closes), then MouseUp.
// A key: KeyDown, KeyPress where it types a character of the ANSI range (WM_CHAR below
// 256), NodeClick where it moves the selection, KeyUp. Every argument is by reference: a
// KeyCode, KeyAscii or Button set to 0 swallows the key or the press; a changed key,
// character, button or position is what the tree view then receives.

#include <windows.h>
// The common controls need <windows.h> first.
#include <commctrl.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "control/StyleCodes.h"
#include "control/TreeEvents.h"
#include "control/win32/TreeModel.h"

namespace ruroviz::win32 {

// The property bits the tree's window takes.
struct TreeWindowStyle {
    DWORD style = 0;
    DWORD exStyle = 0;
    bool operator==(const TreeWindowStyle&) const = default;
};
TreeWindowStyle StyleOf(const TreeView& tree);
// The style and extended-style bits StyleOf decides; the others are left alone.
inline constexpr DWORD kStyleBits =
    WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
inline constexpr DWORD kExStyleBits = WS_EX_CLIENTEDGE;

// The real font of a font object at `dpi`.
LOGFONTW LogFontOf(const FontDescription& font, int dpi);

class TreeViewControl : private TreeViewObserver {
  public:
    using ErrorHandler = std::function<void(const std::exception&)>;

    // Creates the tree view of `tree` as a child of `parent` at (0, 0), raising its input
    // as `events`; both must outlive it.
    TreeViewControl(HWND parent, TreeView& tree, TreeEvents& events);
    ~TreeViewControl() override;
    TreeViewControl(const TreeViewControl&) = delete;
    TreeViewControl& operator=(const TreeViewControl&) = delete;

    HWND Handle() const { return window_; }
    HWND ToolTip() const { return toolTip_; }
    TreeModel& Model() const { return *model_; }
    StyleParts Parts() const { return parts_; }
    int Dpi() const;
    // The number of whole items that fit in the tree view (TVM_GETVISIBLECOUNT).
    std::int32_t VisibleRows() const;
    // Repaints so far (WM_PAINT reaching the tree view).
    int Paints() const { return paints_; }

    // The tree takes the whole of its parent: (0, 0) and this size in pixels.
    void Resize(int width, int height);
    // The resolution changed: font and indentation measured again.
    void DpiChanged();
    // WM_NOTIFY from the tree view; true where it was one of ours, with its result.
    bool OnNotify(const NMHDR& header, LRESULT& result);
    // Where a failure inside an event goes (an event cannot pass it through the window
    // system); none: it is dropped.
    void SetErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

  private:
    void PropertyChanged(TreeProperty property) override;
    void RefreshRequested() override;
    std::optional<std::int32_t> VisibleCount() override;

    void ApplyAll();
    void ApplyStyle();
    void ApplyFont();
    void ListenToFont();
    void ApplyIndentation();
    void ApplyToolTip();

    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);
    static LRESULT CALLBACK ReleaseHook(int code, WPARAM removed, LPARAM message);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonDown(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonUp(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnKey(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnChar(UINT message, WPARAM wParam, LPARAM lParam);
    // Raises a mouse event for `message`; false where the receiver swallowed it (the
    // button set to 0). Otherwise `message`, `wParam` and `lParam` are what the tree view
    // is to receive.
    template <typename Relay>
    bool RaiseMouse(UINT& message, WPARAM& wParam, LPARAM& lParam, Relay relay);
    void RaisePendingClick();
    template <typename Event>
    void Guarded(Event event);

    TreeView& tree_;
    TreeEvents& events_;
    HWND window_ = nullptr;
    HWND toolTip_ = nullptr;
    HIMAGELIST pictures_ = nullptr;
    HFONT font_ = nullptr;
    std::shared_ptr<void> fontToken_;
    std::unique_ptr<TreeModel> model_;
    StyleParts parts_;
    ErrorHandler onError_;
    bool toolAdded_ = false;
    int paints_ = 0;
    // A press the tree view is handling: its release may be taken from the queue by the
    // tree view's own drag detection, and is raised from there (ReleaseHook).
    UINT pressed_ = 0;
    bool released_ = false;
    bool clickPending_ = false;
};

}  // namespace ruroviz::win32
