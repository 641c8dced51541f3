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
//   ToolTipText             a tooltip over the whole tree (TTM_ADDTOOLW), none when empty;
//                           over a node cut at the edge a second tooltip shows the node's
//                           whole text instead
//   Enabled                 EnableWindow
//   Font                    a real font (WM_SETFONT) from the shared font object; a change
//                           made through that object reaches the tree view too
//
// Events, in order. A left click on a node's picture or text: MouseDown, MouseUp,
// NodeClick (every click, also on the node already selected), Click (NM_CLICK, raised once
// the release has been). Other buttons: MouseDown and MouseUp only. A double click's
// second press: MouseDown, DblClick (NM_DBLCLK; the node opens or closes), then MouseUp.
// A key: KeyDown, KeyPress where it types a character of the ANSI code page (its code
// there: WideCharToMultiByte with CP_ACP), NodeClick where it moves the selection, KeyUp;
// Enter and Escape are the tree's keys too, not the dialog manager's. Every argument is by
// reference: a KeyCode, KeyAscii or Button set to 0 swallows the key or the press; a
// changed key, character (back through the code page), button or position is what the
// tree view then receives. Ctrl+C copies the selected node's text, Ctrl+Shift+C its full
// path (with PathSeparator), to the clipboard.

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
#include "control/win32/UniqueObject.h"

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
    // as `events`; both must outlive it. Where a window cannot be made, a std::runtime_error
    // names the call, the window class and the system's reason.
    TreeViewControl(HWND parent, TreeView& tree, TreeEvents& events);
    ~TreeViewControl() override;
    TreeViewControl(const TreeViewControl&) = delete;
    TreeViewControl& operator=(const TreeViewControl&) = delete;

    HWND Handle() const { return window_; }
    HWND ToolTip() const { return toolTip_.Get(); }
    // The tooltip that shows a node's whole text while the mouse is over a node cut at the
    // tree view's edge; its one tool covers that node's text, and is empty elsewhere.
    HWND NodeToolTip() const { return nodeTip_.Get(); }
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
    // The code page KeyPress codes are in: the system's ANSI code page (CP_ACP), or another
    // where a host or a test asks for it.
    void SetCodePage(unsigned codePage) { codePage_ = codePage; }
    // Whether the host swallowed the last key message the tree view got (its KeyCode set to
    // 0 in KeyDown or KeyUp): a window that acts on a key the tree passes on asks this
    // after dispatching it.
    bool LastKeySwallowed() const { return lastKeySwallowed_; }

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
    void AddNodeTool();
    // The node whose text is at `at` and does not fit in the client area, with the part of
    // its text that shows; 0 for none.
    std::uint32_t CutNodeAt(POINT at, RECT& place) const;
    void ShowCutNodeAt(POINT at);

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
    // The node whose picture or text is at `point` (the tree view's client coordinates of a
    // mouse message); 0 for none.
    std::uint32_t NodeOnPictureOrText(LPARAM point) const;
    // The selected node's text, or its full path, to the clipboard as Unicode text.
    void CopySelected(bool fullPath) const;
    template <typename Event>
    void Guarded(Event event);

    TreeView& tree_;
    TreeEvents& events_;
    HWND window_ = nullptr;  // its parent's child, destroyed with the parent
    UniqueWindow toolTip_;
    UniqueWindow nodeTip_;
    std::uint32_t tippedNode_ = 0;  // the node the node tooltip shows, with the resets then
    int tippedResets_ = 0;
    UniqueImageList pictures_;
    UniqueFont font_;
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
    // The node whose picture or text the last left press hit, with the resets the items had
    // then, and the same for the click the tree view reported (NM_CLICK).
    std::uint32_t pressedNode_ = 0;
    int pressedResets_ = 0;
    std::uint32_t clickedNode_ = 0;
    int clickedResets_ = 0;
    unsigned codePage_ = CP_ACP;
    bool lastKeySwallowed_ = false;
};

}  // namespace ruroviz::win32
