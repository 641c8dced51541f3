#include "control/win32/TreeViewControl.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "control/win32/Input.h"
#include "control/win32/Pictures.h"
#include "control/win32/WindowFailure.h"
#include "sysinfo/win32/AnsiText.h"

namespace ruroviz::win32 {

namespace {

constexpr UINT_PTR kSubclassId = 1;
// The node tooltip's one tool (the ToolTipText tool is identified by the tree's window).
constexpr UINT_PTR kNodeToolId = 1;

// The control whose press the tree view is handling on this thread, for ReleaseHook:
// a message hook carries no data of its own.
thread_local TreeViewControl* pressing = nullptr;

// The messages of each button (WinUser.h): press, release, double click.
constexpr struct {
    std::int16_t button;
    UINT down;
    UINT up;
    UINT doubleClick;
} kButtonMessages[] = {
    {kLeftButton, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
    {kRightButton, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
    {kMiddleButton, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
};

bool IsRelease(UINT message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

// `message` (a press, release or double click) for the button `button` instead.
UINT MessageForButton(UINT message, std::int16_t button) {
    for (const auto& of : kButtonMessages) {
        for (const auto& to : kButtonMessages) {
            if ((to.button & button) == 0) {
                continue;
            }
            if (message == of.down) {
                return to.down;
            }
            if (message == of.up) {
                return to.up;
            }
            if (message == of.doubleClick) {
                return to.doubleClick;
            }
        }
    }
    return message;
}

// Enter and Escape: the window has no default or cancel button, so the keys are the tree's
// own (KeyDown, KeyPress, KeyUp), not the dialog manager's IDOK and IDCANCEL.
bool WantsFromDialog(const MSG* message) {
    if (message == nullptr) {
        return false;
    }
    switch (message->message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
            return message->wParam == VK_RETURN || message->wParam == VK_ESCAPE;
        case WM_CHAR:
            return message->wParam == L'\r' || message->wParam == 0x1B;
        default:
            return false;
    }
}

// Ctrl+C and Ctrl+Shift+C: the keys that copy the selected node's text and full path.
enum class Copy { None, Text, FullPath };
Copy CopyOf(WPARAM key, std::int16_t shift) {
    if (key != 'C') {
        return Copy::None;
    }
    switch (shift) {
        case kCtrlMask:
            return Copy::Text;
        case kCtrlMask | kShiftMask:
            return Copy::FullPath;
        default:
            return Copy::None;
    }
}

LPARAM PointParam(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                      static_cast<WORD>(static_cast<short>(y)));
}

}  // namespace

TreeWindowStyle StyleOf(const TreeView& tree) {
    TreeWindowStyle bits;
    const StyleParts parts = StylePartsOf(tree.Style());
    bits.style |= parts.lines ? TVS_HASLINES : 0;
    bits.style |= parts.plusMinus ? TVS_HASBUTTONS : 0;
    bits.style |= RootLinesOf(tree.LineStyle()) ? TVS_LINESATROOT : 0;
    bits.style |= tree.HideSelection() ? 0 : TVS_SHOWSELALWAYS;
    if (tree.BorderStyle() != 0) {
        if (tree.Appearance() == 0) {
            bits.style |= WS_BORDER;
        } else {
            bits.exStyle |= WS_EX_CLIENTEDGE;
        }
    }
    return bits;
}

LOGFONTW LogFontOf(const FontDescription& font, int dpi) {
    LOGFONTW logFont{};
    const float points = font.size > 0.0f ? font.size : 8.25f;
    // A negative height is the character height (without internal leading) in pixels.
    logFont.lfHeight = -static_cast<LONG>(std::lround(points * static_cast<float>(dpi) / 72.0f));
    logFont.lfWeight = std::clamp(font.weight, 1, 1000);
    logFont.lfItalic = font.italic ? TRUE : FALSE;
    logFont.lfUnderline = font.underline ? TRUE : FALSE;
    logFont.lfStrikeOut = font.strikethrough ? TRUE : FALSE;
    logFont.lfCharSet = static_cast<BYTE>(font.charset);
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = DEFAULT_QUALITY;
    logFont.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring face = WideOf(font.name);
    face.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    return logFont;
}

TreeViewControl::TreeViewControl(HWND parent, TreeView& tree, TreeEvents& events)
    : tree_(tree), events_(events), parts_(StylePartsOf(tree.Style())) {
    auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    const TreeWindowStyle bits = StyleOf(tree_);
    // TVS_NOTOOLTIPS: the tree's ToolTipText is the one tooltip, not the items' texts.
    // Until the view is made whole, the tree view is destroyed with a failure; then it is
    // its parent's.
    UniqueWindow made(CreatedWindow(
        CreateWindowExW(bits.exStyle, WC_TREEVIEWW, L"",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_NOTOOLTIPS | bits.style, 0, 0, 0,
                        0, parent, nullptr, instance, nullptr),
        WC_TREEVIEWW));
    window_ = made.Get();
    const auto makeToolTip = [&] {
        return UniqueWindow(CreatedWindow(
            CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance, nullptr),
            TOOLTIPS_CLASSW));
    };
    toolTip_ = makeToolTip();
    // The second tooltip: a node's whole text over the node while it is cut at the edge.
    nodeTip_ = makeToolTip();
    pictures_ = CreatePictureList();
    SetWindowSubclass(window_, &TreeViewControl::SubclassProc, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
    model_ = std::make_unique<TreeModel>(tree_, window_);
    tree_.AddObserver(this);
    ApplyAll();
    AddNodeTool();
    made.Release();
}

TreeViewControl::~TreeViewControl() {
    tree_.RemoveObserver(this);
    model_.reset();
    if (IsWindow(window_)) {
        RemoveWindowSubclass(window_, &TreeViewControl::SubclassProc, kSubclassId);
    }
}

int TreeViewControl::Dpi() const { return DpiOf(window_); }

std::int32_t TreeViewControl::VisibleRows() const {
    return static_cast<std::int32_t>(SendMessageW(window_, TVM_GETVISIBLECOUNT, 0, 0));
}

void TreeViewControl::Resize(int width, int height) {
    SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TreeViewControl::DpiChanged() {
    ApplyFont();
    ApplyIndentation();
}

void TreeViewControl::ApplyAll() {
    EnableWindow(window_, tree_.Enabled() ? TRUE : FALSE);
    ListenToFont();
    ApplyFont();
    ApplyStyle();
    ApplyIndentation();
    ApplyToolTip();
}

void TreeViewControl::PropertyChanged(TreeProperty property) {
    switch (property) {
        case TreeProperty::Enabled:
            EnableWindow(window_, tree_.Enabled() ? TRUE : FALSE);
            return;
        case TreeProperty::Font:
            ListenToFont();
            ApplyFont();
            return;
        case TreeProperty::BorderStyle:
        case TreeProperty::Appearance:
        case TreeProperty::HideSelection:
        case TreeProperty::LineStyle:
        case TreeProperty::Style:
            ApplyStyle();
            return;
        case TreeProperty::Indentation:
            ApplyIndentation();
            return;
        case TreeProperty::ToolTipText:
            ApplyToolTip();
            return;
        // Sorted is the model's; the rest change nothing drawn here.
        case TreeProperty::Sorted:
        case TreeProperty::Nodes:
        case TreeProperty::PathSeparator:
        case TreeProperty::Width:
        case TreeProperty::Height:
            return;
    }
}

void TreeViewControl::RefreshRequested() {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

std::optional<std::int32_t> TreeViewControl::VisibleCount() { return VisibleRows(); }

void TreeViewControl::ApplyStyle() {
    const TreeWindowStyle bits = StyleOf(tree_);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
    const DWORD newStyle = (style & ~kStyleBits) | bits.style;
    const DWORD newExStyle = (exStyle & ~kExStyleBits) | bits.exStyle;
    if (newStyle != style || newExStyle != exStyle) {
        SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(newStyle));
        SetWindowLongPtrW(window_, GWL_EXSTYLE, static_cast<LONG_PTR>(newExStyle));
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    parts_ = StylePartsOf(tree_.Style());
    SendMessageW(window_, TVM_SETIMAGELIST, TVSIL_NORMAL,
                 reinterpret_cast<LPARAM>(parts_.pictures ? pictures_.Get() : nullptr));
    InvalidateRect(window_, nullptr, TRUE);
}

void TreeViewControl::ListenToFont() {
    fontToken_ = tree_.GetFont()->Listen([this] { ApplyFont(); });
}

void TreeViewControl::ApplyFont() {
    const LOGFONTW logFont = LogFontOf(tree_.GetFont()->Description(), Dpi());
    UniqueFont font(CreateFontIndirectW(&logFont));
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
    font_ = std::move(font);
}

void TreeViewControl::ApplyIndentation() {
    const int pixels = std::max(0, TwipsToPixels(tree_.Indentation(), Dpi()));
    SendMessageW(window_, TVM_SETINDENT, static_cast<WPARAM>(pixels), 0);
}

void TreeViewControl::ApplyToolTip() {
    std::wstring text = WideOf(tree_.ToolTipText());
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by version 5 and 6 alike
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    tool.lpszText = text.data();
    if (text.empty()) {
        if (toolAdded_) {
            SendMessageW(toolTip_.Get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
            toolAdded_ = false;
        }
    } else if (toolAdded_) {
        SendMessageW(toolTip_.Get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        toolAdded_ =
            SendMessageW(toolTip_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
    }
}

namespace {

TTTOOLINFOW NodeTool(HWND tree, RECT place, wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
    tool.hwnd = tree;
    tool.uId = kNodeToolId;
    tool.rect = place;
    tool.lpszText = text;
    return tool;
}

}  // namespace

void TreeViewControl::AddNodeTool() {
    wchar_t none[] = L"";
    TTTOOLINFOW tool = NodeTool(window_, RECT{}, none);
    SendMessageW(nodeTip_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::uint32_t TreeViewControl::CutNodeAt(POINT at, RECT& place) const {
    TVHITTESTINFO hit{};
    hit.pt = at;
    const auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(window_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (item == nullptr || (hit.flags & TVHT_ONITEMLABEL) == 0) {
        return 0;
    }
    RECT client{};
    GetClientRect(window_, &client);
    RECT text{};
    *reinterpret_cast<HTREEITEM*>(&text) = item;
    if (!SendMessageW(window_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)) ||
        (text.right <= client.right && text.left >= 0)) {
        return 0;
    }
    IntersectRect(&place, &text, &client);
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    SendMessageW(window_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    return TreeModel::NodeOf(data.lParam);
}

void TreeViewControl::ShowCutNodeAt(POINT at) {
    RECT place{};
    const std::uint32_t node = CutNodeAt(at, place);
    if (node == tippedNode_ && tippedResets_ == model_->Resets()) {
        return;
    }
    tippedNode_ = node;
    tippedResets_ = model_->Resets();
    std::wstring text = node != 0 ? WideOf(tree_.TextOf(node)) : std::wstring();
    TTTOOLINFOW tool = NodeTool(window_, place, text.data());
    SendMessageW(nodeTip_.Get(), TTM_POP, 0, 0);
    SendMessageW(nodeTip_.Get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(nodeTip_.Get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // Over a cut node its text is the one tooltip; elsewhere the tree's ToolTipText.
    SendMessageW(toolTip_.Get(), TTM_ACTIVATE, node == 0 ? TRUE : FALSE, 0);
}

template <typename Event>
void TreeViewControl::Guarded(Event event) {
    try {
        event();
    } catch (const std::exception& error) {
        if (onError_) {
            onError_(error);
        }
    }
}

bool TreeViewControl::OnNotify(const NMHDR& header, LRESULT& result) {
    if (header.hwndFrom != window_) {
        return false;
    }
    result = 0;
    // The notification structures begin with their NMHDR (CommCtrl.h).
    auto& tree = const_cast<NMHDR&>(header);
    switch (header.code) {
        case TVN_GETDISPINFOW:
            model_->OnGetDispInfo(reinterpret_cast<NMTVDISPINFOW&>(tree));
            return true;
        case TVN_ITEMEXPANDINGW:
            model_->OnItemExpanding(reinterpret_cast<NMTREEVIEWW&>(tree));
            return true;  // FALSE: let it expand
        case TVN_ITEMEXPANDEDW:
            model_->OnItemExpanded(reinterpret_cast<NMTREEVIEWW&>(tree));
            return true;
        case TVN_SELCHANGEDW: {
            const auto& change = reinterpret_cast<NMTREEVIEWW&>(tree);
            const bool byUser = change.action == TVC_BYMOUSE || change.action == TVC_BYKEYBOARD;
            if (byUser && !model_->Resetting() && change.itemNew.hItem != nullptr) {
                const std::uint32_t node = TreeModel::NodeOf(change.itemNew.lParam);
                // A press on the node's picture or text raises NodeClick with its click,
                // whether or not it changed the selection.
                const bool raisedByClick = change.action == TVC_BYMOUSE && node == pressedNode_;
                if (!raisedByClick) {
                    Guarded([&] { events_.Tree_NodeClick(tree_.NodeAt(node)); });
                }
            }
            return true;
        }
        case NM_CLICK:
            // Raised after the release, which the tree view may not have seen yet.
            clickPending_ = true;
            clickedNode_ = pressedNode_;
            clickedResets_ = pressedResets_;
            if (pressed_ == 0) {
                RaisePendingClick();
            }
            return true;  // FALSE: the tree view goes on and selects
        case NM_DBLCLK:
            Guarded([&] { events_.Tree_DblClick(); });
            return true;  // FALSE: the tree view opens or closes the node
        default:
            return false;
    }
}

void TreeViewControl::RaisePendingClick() {
    if (!clickPending_) {
        return;
    }
    clickPending_ = false;
    const std::uint32_t node = std::exchange(clickedNode_, 0);
    // Where the items were rebuilt since the press, the node is another one or gone.
    if (node != 0 && clickedResets_ == model_->Resets() && model_->ItemOf(node) != nullptr) {
        Guarded([&] { events_.Tree_NodeClick(tree_.NodeAt(node)); });
    }
    Guarded([&] { events_.Tree_Click(); });
}

std::uint32_t TreeViewControl::NodeOnPictureOrText(LPARAM point) const {
    TVHITTESTINFO hit{};
    hit.pt = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    const auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(window_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (item == nullptr || (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) == 0) {
        return 0;
    }
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    SendMessageW(window_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    return TreeModel::NodeOf(data.lParam);
}

template <typename Relay>
bool TreeViewControl::RaiseMouse(UINT& message, WPARAM& wParam, LPARAM& lParam, Relay relay) {
    const int dpi = Dpi();
    const bool move = message == WM_MOUSEMOVE;
    std::int16_t button = move ? ButtonBitsOf(wParam) : ButtonOf(message);
    std::int16_t shift = ShiftBitsOf(wParam);
    float x = PixelsToTwips(GET_X_LPARAM(lParam), dpi);
    float y = PixelsToTwips(GET_Y_LPARAM(lParam), dpi);
    const std::int16_t button0 = button;
    const std::int16_t shift0 = shift;
    const float x0 = x;
    const float y0 = y;
    Guarded([&] { relay(button, shift, x, y); });
    if (button0 != 0 && button == 0) {
        return false;
    }
    if (x != x0 || y != y0) {
        lParam = PointParam(TwipsToPixels(x, dpi), TwipsToPixels(y, dpi));
    }
    if (shift != shift0) {
        // The tree view reads Shift and Ctrl of a mouse message from its key flags.
        wParam = (wParam & ~static_cast<WPARAM>(MK_SHIFT | MK_CONTROL)) |
                 ((shift & kShiftMask) != 0 ? MK_SHIFT : 0) |
                 ((shift & kCtrlMask) != 0 ? MK_CONTROL : 0);
    }
    if (button != button0) {
        wParam = WithButton(wParam, button0, button);
        if (!move) {
            message = MessageForButton(message, button);
        }
    }
    return true;
}

LRESULT CALLBACK TreeViewControl::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR /*id*/, DWORD_PTR self) {
    auto* control = reinterpret_cast<TreeViewControl*>(self);
    if (control == nullptr || window != control->window_) {
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return control->OnMessage(message, wParam, lParam);
}

LRESULT TreeViewControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            return OnButtonDown(message, wParam, lParam);
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            return OnButtonUp(message, wParam, lParam);
        case WM_MOUSEMOVE: {
            ShowCutNodeAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            UINT changed = message;
            if (!RaiseMouse(changed, wParam, lParam, [this](auto& b, auto& s, auto& x, auto& y) {
                    events_.Tree_MouseMove(b, s, x, y);
                })) {
                return 0;
            }
            return DefSubclassProc(window_, message, wParam, lParam);
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return OnKey(message, wParam, lParam);
        case WM_CHAR:
            return OnChar(message, wParam, lParam);
        case WM_GETDLGCODE:
            return DefSubclassProc(window_, message, wParam, lParam) |
                   (WantsFromDialog(reinterpret_cast<const MSG*>(lParam)) ? DLGC_WANTMESSAGE : 0);
        case WM_PAINT:
            ++paints_;
            return DefSubclassProc(window_, message, wParam, lParam);
        default:
            return DefSubclassProc(window_, message, wParam, lParam);
    }
}

LRESULT TreeViewControl::OnButtonDown(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!RaiseMouse(message, wParam, lParam, [this](auto& b, auto& s, auto& x, auto& y) {
            events_.Tree_MouseDown(b, s, x, y);
        })) {
        return 0;
    }
    // The tree view's press detects a drag by taking the messages that follow from the
    // queue itself, the release among them: a message hook sees them go (WH_GETMESSAGE is
    // called by PeekMessage too), so MouseMove and MouseUp are raised all the same.
    pressed_ = message;
    released_ = false;
    clickPending_ = false;
    pressedNode_ = message == WM_LBUTTONDOWN ? NodeOnPictureOrText(lParam) : 0;
    pressedResets_ = model_->Resets();
    TreeViewControl* const outer = pressing;
    pressing = this;
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &TreeViewControl::ReleaseHook, nullptr,
                                   GetCurrentThreadId());
    const LRESULT result = DefSubclassProc(window_, message, wParam, lParam);
    if (hook != nullptr) {
        UnhookWindowsHookEx(hook);
    }
    pressing = outer;
    pressed_ = 0;
    if (released_) {
        RaisePendingClick();
    }
    return result;
}

LRESULT CALLBACK TreeViewControl::ReleaseHook(int code, WPARAM removed, LPARAM message) {
    TreeViewControl* control = pressing;
    if (code == HC_ACTION && removed == PM_REMOVE && control != nullptr) {
        auto& taken = *reinterpret_cast<MSG*>(message);
        if (taken.hwnd == control->window_ && !control->released_) {
            UINT kind = taken.message;
            if (kind == WM_MOUSEMOVE) {
                control->RaiseMouse(kind, taken.wParam, taken.lParam,
                                    [control](auto& b, auto& s, auto& x, auto& y) {
                                        control->events_.Tree_MouseMove(b, s, x, y);
                                    });
            } else if (IsRelease(kind) && ButtonOf(kind) == ButtonOf(control->pressed_)) {
                // The tree view needs this release to end its drag detection: what the
                // receiver writes back cannot change or swallow it.
                control->released_ = true;
                WPARAM wParam = taken.wParam;
                LPARAM lParam = taken.lParam;
                control->RaiseMouse(kind, wParam, lParam,
                                    [control](auto& b, auto& s, auto& x, auto& y) {
                                        control->events_.Tree_MouseUp(b, s, x, y);
                                    });
            }
        }
    }
    return CallNextHookEx(nullptr, code, removed, message);
}

LRESULT TreeViewControl::OnButtonUp(UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT original = message;
    if (!RaiseMouse(message, wParam, lParam, [this](auto& b, auto& s, auto& x, auto& y) {
            events_.Tree_MouseUp(b, s, x, y);
        })) {
        clickPending_ = false;
        return 0;
    }
    const LRESULT result = DefSubclassProc(window_, message, wParam, lParam);
    if (original == WM_LBUTTONUP) {
        RaisePendingClick();
    }
    return result;
}

LRESULT TreeViewControl::OnKey(UINT message, WPARAM wParam, LPARAM lParam) {
    auto keyCode = static_cast<std::int16_t>(wParam);
    std::int16_t shift = ShiftBitsNow();
    if ((lParam & (1 << 29)) != 0) {
        shift |= kAltMask;  // the context code: Alt held (WM_SYSKEYDOWN)
    }
    const std::int16_t original = keyCode;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        Guarded([&] { events_.Tree_KeyDown(keyCode, shift); });
    } else {
        Guarded([&] { events_.Tree_KeyUp(keyCode, shift); });
    }
    lastKeySwallowed_ = original != 0 && keyCode == 0;
    if (lastKeySwallowed_) {
        return 0;  // the host swallowed the key
    }
    if (message == WM_KEYDOWN) {
        if (const Copy copy = CopyOf(static_cast<WPARAM>(keyCode), shift); copy != Copy::None) {
            CopySelected(copy == Copy::FullPath);
            return 0;
        }
    }
    const WPARAM key =
        keyCode == original ? wParam : static_cast<WPARAM>(static_cast<WORD>(keyCode));
    return DefSubclassProc(window_, message, key, lParam);
}

LRESULT TreeViewControl::OnChar(UINT message, WPARAM wParam, LPARAM lParam) {
    // KeyPress carries the character's code in the ANSI code page; a character the code
    // page lacks raises none.
    const auto code = AnsiCodeOf(static_cast<wchar_t>(wParam), codePage_);
    if (wParam == 0 || !code) {
        return DefSubclassProc(window_, message, wParam, lParam);
    }
    auto keyAscii = static_cast<std::int16_t>(*code);
    Guarded([&] { events_.Tree_KeyPress(keyAscii); });
    if (keyAscii == 0) {
        return 0;
    }
    if (keyAscii == static_cast<std::int16_t>(*code)) {
        return DefSubclassProc(window_, message, wParam, lParam);
    }
    // A changed character goes to the tree view as the code page has it; a code that is no
    // character of it goes nowhere.
    const auto changed = CharacterOfAnsiCode(static_cast<std::uint16_t>(keyAscii), codePage_);
    return changed ? DefSubclassProc(window_, message, static_cast<WPARAM>(*changed), lParam) : 0;
}

void TreeViewControl::CopySelected(bool fullPath) const {
    const auto item =
        reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (item == nullptr) {
        return;
    }
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    SendMessageW(window_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    const std::uint32_t node = TreeModel::NodeOf(data.lParam);
    const std::wstring text =
        WideOf(fullPath ? tree_.FullPathOf(node) : std::string(tree_.TextOf(node)));
    // CF_UNICODETEXT: the text and its terminating null in movable global memory, which the
    // clipboard then owns ("Standard Clipboard Formats", Microsoft Learn).
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return;
    }
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, text.c_str(), bytes);
        GlobalUnlock(memory);
    }
    if (!OpenClipboard(window_)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        GlobalFree(memory);
    }
    CloseClipboard();
}

}  // namespace ruroviz::win32
