// The control as a common-controls tree view (Wine's null graphics driver): the styles
// and messages of each property, the items inserted as their parents open, one reset per
// rebuild, the events of a click and a key in their order, a swallowed key, and the
// commands on the real control.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "control/Pictures.h"
#include "control/win32/Input.h"
#include "control/win32/Pictures.h"
#include "tests/support/FailingHandlers.h"
#include "tests/support/KeyTable.h"
#include "tests/support/TreeQueries.h"
#include "tests/win32/view/Win32Fixtures.h"

namespace ruroviz::win32 {
namespace {

using test::ChildItemTexts;
using test::HostedControl;

DWORD StyleOfWindow(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}
DWORD ExStyleOfWindow(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
}
bool HasPictures(HWND tree) { return SendMessageW(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0) != 0; }

LOGFONTW FontOfWindow(HWND window) {
    LOGFONTW font{};
    auto* handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    GetObjectW(handle, sizeof(font), &font);
    return font;
}

std::string ToolTipTextOf(const TreeViewControl& view) {
    if (SendMessageW(view.ToolTip(), TTM_GETTOOLCOUNT, 0, 0) == 0) {
        return "(no tool)";
    }
    wchar_t text[256] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = view.Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(view.Handle());
    tool.lpszText = text;
    SendMessageW(view.ToolTip(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return TextOf(text);
}

TEST(TreeViewControl, StyleCodesAndBordersBecomeTheTreeViewsStyles) {
    struct Case {
        std::int32_t borderStyle, appearance, lineStyle, style;
        bool hideSelection;
        DWORD style_;
        DWORD exStyle;
        bool pictures;
    };
    constexpr DWORD L = TVS_HASLINES, B = TVS_HASBUTTONS, R = TVS_LINESATROOT,
                    S = TVS_SHOWSELALWAYS;
    const Case cases[] = {
        {0, 1, 0, 7, false, L | B | S, 0, true},  // the defaults
        {1, 1, 0, 7, false, L | B | S, WS_EX_CLIENTEDGE, true},
        {1, 0, 0, 7, false, WS_BORDER | L | B | S, 0, true},
        {0, 1, 1, 7, true, L | B | R, 0, true},
        {0, 1, 0, 0, false, S, 0, false},
        {0, 1, 0, 1, false, S, 0, true},
        {0, 1, 0, 2, false, B | S, 0, false},
        {0, 1, 0, 3, false, B | S, 0, true},
        {0, 1, 0, 4, false, L | S, 0, false},
        {0, 1, 0, 5, false, L | S, 0, true},
        {0, 1, 0, 6, false, L | B | S, 0, false},
        {0, 1, 0, 9, false, L | B | S, 0, true},  // out of range: as 7
    };
    HostedControl hosted;
    auto& control = hosted.control;
    for (const auto& c : cases) {
        control.SetBorderStyle(c.borderStyle);
        control.SetAppearance(c.appearance);
        control.SetLineStyle(c.lineStyle);
        control.SetStyle(c.style);
        control.SetHideSelection(c.hideSelection);
        const std::string where = "Style " + std::to_string(c.style) + ", border " +
                                  std::to_string(c.borderStyle) + "/" +
                                  std::to_string(c.appearance);
        const TreeWindowStyle expected{c.style_, c.exStyle};
        EXPECT_EQ(StyleOf(control.Tree()), expected) << where;
        EXPECT_EQ(StyleOfWindow(hosted.Tree()) & kStyleBits, c.style_) << where;
        EXPECT_EQ(ExStyleOfWindow(hosted.Tree()) & kExStyleBits, c.exStyle) << where;
        EXPECT_EQ(HasPictures(hosted.Tree()), c.pictures) << where;
    }
}

TEST(TreeViewControl, IndentationEnabledToolTipAndTheSharedFontReachTheTreeView) {
    HostedControl hosted;
    auto& control = hosted.control;
    const int dpi = hosted.View().Dpi();
    for (const float twips : {1440.0f, 566.9291f, 900.0f}) {
        control.SetIndentation(twips);
        EXPECT_EQ(SendMessageW(hosted.Tree(), TVM_GETINDENT, 0, 0), TwipsToPixels(twips, dpi))
            << twips;
    }

    EXPECT_TRUE(IsWindowEnabled(hosted.Tree()));
    control.SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(hosted.Tree()));

    EXPECT_EQ(ToolTipTextOf(hosted.View()), "(no tool)");
    control.SetToolTipText("Prozesse und Treiber");
    EXPECT_EQ(ToolTipTextOf(hosted.View()), "Prozesse und Treiber");
    control.SetToolTipText("Über die Prozesse");  // UTF-8, through the wide-character API
    EXPECT_EQ(ToolTipTextOf(hosted.View()), "Über die Prozesse");
    control.SetToolTipText("");
    EXPECT_EQ(ToolTipTextOf(hosted.View()), "(no tool)");

    const FontPtr first = control.Font();
    first->SetSize(12.0f);
    first->SetBold(true);
    EXPECT_EQ(FontOfWindow(hosted.Tree()).lfHeight, -std::lround(12.0 * dpi / 72.0));
    EXPECT_EQ(FontOfWindow(hosted.Tree()).lfWeight, 700);
    const FontPtr second = MakeFont({.name = "Courier New", .size = 10.0f, .italic = true});
    control.SetFont(second);
    EXPECT_EQ(TextOf(FontOfWindow(hosted.Tree()).lfFaceName), "Courier New");
    EXPECT_TRUE(FontOfWindow(hosted.Tree()).lfItalic);
    first->SetSize(30.0f);  // no longer the tree's
    EXPECT_EQ(FontOfWindow(hosted.Tree()).lfHeight, -std::lround(10.0 * dpi / 72.0));
}

// The node tooltip's tool: its text and where it covers.
struct NodeTip {
    std::string text;
    RECT place{};
};
NodeTip NodeTipOf(const TreeViewControl& view) {
    wchar_t text[1024] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = view.Handle();
    tool.uId = 1;
    tool.lpszText = text;
    SendMessageW(view.NodeToolTip(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool));
    return {TextOf(text), tool.rect};
}

TEST(TreeViewControl, ANodeCutAtTheEdgeShowsItsWholeTextAsATooltip) {
    HostedControl hosted;
    auto& nodes = hosted.control.Nodes();
    const std::string longText = "Long: " + std::string(150, 'x') + " end";
    nodes.Add(std::nullopt, std::nullopt, "long", longText, 2, 2);
    nodes.Add(std::nullopt, std::nullopt, "short", "Short", 2, 2);
    hosted.control.SetToolTipText("Prozesse und Treiber");
    RECT client{};
    GetClientRect(hosted.Tree(), &client);
    const struct {
        const char* key;
        const char* text;  // nullptr: the long text
    } cases[] = {{"long", nullptr}, {"short", ""}, {"long", nullptr}, {"d", ""}};
    for (const auto& c : cases) {
        const RECT text = test::TextRectOf(hosted.Tree(), hosted.ItemOf(c.key));
        const POINT at = {std::min<LONG>(text.left + 20, client.right - 2),
                          (text.top + text.bottom) / 2};
        SendMessageW(hosted.Tree(), WM_MOUSEMOVE, 0, test::PointParam(at));
        const NodeTip tip = NodeTipOf(hosted.View());
        EXPECT_EQ(tip.text, c.text != nullptr ? std::string(c.text) : longText) << c.key;
        if (c.text == nullptr) {
            EXPECT_EQ(tip.place.top, text.top);
            EXPECT_LE(tip.place.right, client.right);
        }
    }
    EXPECT_EQ(ToolTipTextOf(hosted.View()), "Prozesse und Treiber") << "the tree's own stays";
}

TEST(TreeViewControl, TheImageListHoldsTheTenPicturesAt16By16) {
    HostedControl hosted;
    auto* list = reinterpret_cast<HIMAGELIST>(
        SendMessageW(hosted.Tree(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), kPictureCount);
    int width = 0;
    int height = 0;
    ImageList_GetIconSize(list, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    TVITEMW root{};
    root.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    root.hItem = hosted.ItemOf("r");
    SendMessageW(hosted.Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&root));
    EXPECT_EQ(root.iImage, 0);  // picture 1, the camera
    EXPECT_EQ(root.iSelectedImage, 0);
    EXPECT_EQ(ListPositionOf(0), I_IMAGENONE);
    EXPECT_EQ(ListPositionOf(11), I_IMAGENONE);
}

// The tree view's client area as it paints it (WM_PRINTCLIENT), as 0x00RRGGBB pixels.
std::vector<std::uint32_t> PaintedPixels(HWND tree, int& width, int& height) {
    RECT client{};
    GetClientRect(tree, &client);
    width = client.right;
    height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(tree, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> copy(pixels, pixels + static_cast<std::size_t>(width * height));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    for (auto& pixel : copy) {
        pixel &= 0xFFFFFFu;
    }
    return copy;
}

// How many of picture `index`'s opaque pixels are drawn in their own colour somewhere in
// the row of `item`, left of its text: the best place found.
int PictureMatches(HWND tree, HTREEITEM item, int index) {
    int width = 0;
    int height = 0;
    const auto pixels = PaintedPixels(tree, width, height);
    const RECT text = test::TextRectOf(tree, item);
    const RgbaPicture& picture = ImageListPicture(index);
    int best = 0;
    for (int left = std::max(0, static_cast<int>(text.left) - 26); left + 16 <= text.left; ++left) {
        for (int top = std::max(0, static_cast<int>(text.top) - 2);
             top + 16 <= std::min(height, static_cast<int>(text.bottom) + 2); ++top) {
            int matches = 0;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const std::uint32_t want = picture.At(x, y);
                    const auto at = static_cast<std::size_t>((top + y) * width + left + x);
                    matches += AlphaOf(want) == 255 && pixels[at] == RgbOf(want) ? 1 : 0;
                }
            }
            best = std::max(best, matches);
        }
    }
    return best;
}

int OpaquePixelsOf(int index) {
    const auto& pixels = ImageListPicture(index).pixels;
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(),
                                          [](std::uint32_t p) { return AlphaOf(p) == 255; }));
}

TEST(TreeViewControl, ASelectedNodesPictureIsDrawnAsDrawn) {
    HostedControl hosted;
    auto& nodes = hosted.control.Nodes();
    nodes.Find("C2A")->EnsureVisible();
    const HTREEITEM item = hosted.ItemOf("C2A");
    ASSERT_NE(item, nullptr);
    const int image = nodes.Find("C2A")->Image();
    const int selected = nodes.Find("C2A")->SelectedImage();
    ASSERT_NE(image, selected);
    EXPECT_GE(PictureMatches(hosted.Tree(), item, image), OpaquePixelsOf(image) * 9 / 10);

    SetFocus(hosted.Tree());
    SendMessageW(hosted.Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    // The selected picture in its own colours, not tinted with the selection's.
    EXPECT_GE(PictureMatches(hosted.Tree(), item, selected), OpaquePixelsOf(selected) * 9 / 10);
}

TEST(TreeViewControl, ItemsAreInsertedWhenTheirParentFirstOpens) {
    HostedControl hosted;
    auto& model = hosted.View().Model();
    const HWND tree = hosted.Tree();
    EXPECT_EQ(ChildItemTexts(tree, nullptr),
              (std::vector<std::string>{"Prozesse", "Device Driver"}));
    EXPECT_TRUE(ChildItemTexts(tree, hosted.ItemOf("r")).empty());
    EXPECT_FALSE(model.ChildrenInserted(hosted.IndexOf("r")));

    // The tree opens "Prozesse": its processes get items, their categories not yet.
    hosted.control.Nodes().Find("r")->SetExpanded(true);
    const auto& modelTree = hosted.control.Tree();
    EXPECT_EQ(ChildItemTexts(tree, hosted.ItemOf("r")), test::ChildTexts(modelTree, "r"));
    const std::string process = test::ChildKeys(modelTree, "r").at(2);
    ASSERT_NE(hosted.ItemOf(process), nullptr);
    EXPECT_TRUE(ChildItemTexts(tree, hosted.ItemOf(process)).empty());
    EXPECT_EQ(hosted.ItemOf(process + "A"), nullptr);

    // The user opens the process (the Right key): its five categories appear, and the
    // tree knows.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(hosted.ItemOf(process)));
    test::TypeKey(tree, VK_RIGHT, 0);
    EXPECT_EQ(ChildItemTexts(tree, hosted.ItemOf(process)), test::ChildTexts(modelTree, process));
    EXPECT_EQ(ChildItemTexts(tree, hosted.ItemOf(process)).size(), 5u);
    EXPECT_TRUE(hosted.control.Nodes().Find(process)->Expanded());
    EXPECT_LT(model.InsertedItems(), 40u);
    EXPECT_GT(hosted.control.Nodes().Count(), 1000);

    // ... and closes it again (the Left key).
    test::TypeKey(tree, VK_LEFT, 0);
    EXPECT_FALSE(hosted.control.Nodes().Find(process)->Expanded());
}

TEST(TreeViewControl, ANodeGetsChildrenAfterTheBuildAndSortedReordersTheItems) {
    HostedControl hosted;
    auto& nodes = hosted.control.Nodes();
    nodes.Add(std::nullopt, std::nullopt, "late", "Late", 2, 2);  // no children yet
    nodes.Add(std::nullopt, Relationship::tvwFirst, "first", "alpha", 2, 2);
    EXPECT_EQ(ChildItemTexts(hosted.Tree(), nullptr),
              (std::vector<std::string>{"alpha", "Prozesse", "Device Driver", "Late"}));
    nodes.Add("late", Relationship::tvwChild, std::nullopt, "Child", 3, 3);
    nodes.Find("late")->SetExpanded(true);
    EXPECT_EQ(ChildItemTexts(hosted.Tree(), hosted.ItemOf("late")),
              std::vector<std::string>{"Child"});

    hosted.control.SetSorted(true);
    EXPECT_EQ(ChildItemTexts(hosted.Tree(), nullptr),
              (std::vector<std::string>{"alpha", "Device Driver", "Late", "Prozesse"}));
    nodes.Add(std::nullopt, std::nullopt, "b", "Bravo", 2, 2);
    EXPECT_EQ(ChildItemTexts(hosted.Tree(), nullptr),
              (std::vector<std::string>{"alpha", "Bravo", "Device Driver", "Late", "Prozesse"}));
    hosted.control.SetSorted(false);
    EXPECT_EQ(ChildItemTexts(hosted.Tree(), nullptr),
              (std::vector<std::string>{"alpha", "Prozesse", "Device Driver", "Late", "Bravo"}));

    // UTF-8 texts through the wide-character API; a text that is not UTF-8 (an NT
    // system's ANSI text) in the ANSI code page, byte for byte.
    nodes.Add("late", Relationship::tvwChild, std::nullopt, "Größe: 3 µs", 3, 3);
    nodes.Add("late", Relationship::tvwChild, std::nullopt, "caf\xE9.exe", 3, 3);
    EXPECT_EQ(ChildItemTexts(hosted.Tree(), hosted.ItemOf("late")),
              (std::vector<std::string>{"Child", "Größe: 3 µs", "café.exe"}));
}

TEST(TreeViewControl, ARebuildIsOneResetOfTheItems) {
    HostedControl hosted;
    hosted.control.Nodes().Find("r")->SetExpanded(true);
    const int resets = hosted.View().Model().Resets();
    hosted.control.ShowRootOnly();
    hosted.control.EnumProcess();
    EXPECT_EQ(hosted.View().Model().Resets(), resets + 1);
    EXPECT_EQ(hosted.View().Model().InsertedItems(), 2u);
    EXPECT_EQ(ChildItemTexts(hosted.Tree(), nullptr),
              (std::vector<std::string>{"Prozesse", "Device Driver"}));
}

TEST(TreeViewControl, AClickGivesItsEventsInOrderInTwips) {
    struct Case {
        UINT down;
        WPARAM keys;
        const char* bits;  // "Button Shift"
        bool click;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, "1 0", true},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, "1 1", true},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, "2 2", false},
        {WM_MBUTTONDOWN, MK_MBUTTON, "4 0", false},
    };
    for (const auto& c : cases) {
        HostedControl hosted;
        hosted.control.Nodes().Find("r")->SetExpanded(true);
        const std::string process = test::ChildKeys(hosted.control.Tree(), "r").at(1);
        const HTREEITEM item = hosted.ItemOf(process);
        const POINT at = test::CentreOf(test::TextRectOf(hosted.Tree(), item));
        const int dpi = hosted.View().Dpi();
        const std::string where = " " + std::to_string(static_cast<int>(PixelsToTwips(at.x, dpi))) +
                                  " " + std::to_string(static_cast<int>(PixelsToTwips(at.y, dpi)));
        hosted.sink.events.clear();

        test::ClickAt(hosted.Tree(), at, c.down, c.keys);

        std::vector<std::string> expected = {std::string("MouseDown ") + c.bits + where,
                                             std::string("MouseUp ") + c.bits + where};
        if (c.click) {
            expected.push_back("NodeClick Prozesse|" +
                               std::string(hosted.control.Nodes().Find(process)->Text()));
            expected.push_back("Click");
        }
        std::vector<std::string> events;
        for (const auto& event : hosted.sink.events) {
            if (event.rfind("MouseMove", 0) != 0) {
                events.push_back(event);
            }
        }
        EXPECT_EQ(events, expected) << c.bits;
        EXPECT_EQ(test::Selected(hosted.Tree()) == item, c.click) << c.bits;
    }
}

std::vector<std::string> NodeClicks(const std::vector<std::string>& events) {
    std::vector<std::string> clicks;
    std::copy_if(events.begin(), events.end(), std::back_inserter(clicks),
                 [](const std::string& event) { return event.rfind("NodeClick", 0) == 0; });
    return clicks;
}

TEST(TreeViewControl, EveryClickOnANodesPictureOrTextIsANodeClickAlsoWhenItIsSelected) {
    HostedControl hosted;
    const HWND tree = hosted.Tree();
    hosted.control.Nodes().Find("r")->SetExpanded(true);
    const std::string process = test::ChildKeys(hosted.control.Tree(), "r").at(1);
    const RECT text = test::TextRectOf(tree, hosted.ItemOf(process));
    const POINT onText = test::CentreOf(text);
    const POINT onPicture = {text.left - 8, onText.y};  // the 16-pixel picture left of it
    const RECT root = test::TextRectOf(tree, hosted.ItemOf("r"));
    const POINT onPlusMinus = {root.left - 16 - 10, test::CentreOf(root).y};
    const std::string clicked =
        "NodeClick Prozesse|" + std::string(hosted.control.Nodes().Find(process)->Text());
    const struct {
        POINT at;
        std::vector<std::string> clicks;
    } steps[] = {
        {onText, {clicked}},
        {onText, {clicked}},  // selected already: the texts take their values again
        {onPicture, {clicked}},
        {onPlusMinus, {}},  // opens or closes "Prozesse"; no node is clicked
    };
    for (std::size_t step = 0; step < std::size(steps); ++step) {
        hosted.sink.events.clear();
        test::ClickAt(tree, steps[step].at);
        EXPECT_EQ(NodeClicks(hosted.sink.events), steps[step].clicks) << "step " << step;
        EXPECT_EQ(hosted.sink.events.back(), "Click") << "step " << step;
    }

    // A host that changed NodeText in between sees it set again by the next click.
    hosted.control.SetNodeText("changed");
    test::ClickAt(tree, onText);
    EXPECT_EQ(hosted.control.NodeText(), hosted.control.Nodes().Find(process)->Text());
}

TEST(TreeViewControl, AButtonSetToZeroSwallowsThePress) {
    HostedControl hosted;
    hosted.sink.onMouseDown = [](std::int16_t& button, std::int16_t&, float&, float&) {
        button = 0;
    };
    const POINT at = test::CentreOf(test::TextRectOf(hosted.Tree(), hosted.ItemOf("d")));
    test::ClickAt(hosted.Tree(), at);
    EXPECT_EQ(test::Selected(hosted.Tree()), nullptr);
    EXPECT_EQ(hosted.control.NodeText(), "");
}

TEST(TreeViewControl, KeysGiveTheirEventsAndAKeyAsciiSetToZeroNeverReachesTheTree) {
    for (const bool swallow : {false, true}) {
        HostedControl hosted;
        const HWND tree = hosted.Tree();
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET,
                     reinterpret_cast<LPARAM>(hosted.ItemOf("r")));
        if (swallow) {
            hosted.sink.onKeyPress = [](std::int16_t& ascii) { ascii = 0; };
        }
        hosted.sink.events.clear();

        test::TypeKey(tree, 'D', L'd');  // the tree view's search: "Device Driver"

        std::vector<std::string> expected = {"KeyDown 68 0", "KeyPress 100"};
        if (!swallow) {
            expected.push_back("NodeClick Device Driver");
        }
        expected.push_back("KeyUp 68 0");
        EXPECT_EQ(hosted.sink.events, expected) << swallow;
        EXPECT_EQ(test::Selected(tree), hosted.ItemOf(swallow ? "r" : "d")) << swallow;
    }
}

TEST(TreeViewControl, ADoubleClickRaisesDblClickAndOpensTheNode) {
    HostedControl hosted;
    const HWND tree = hosted.Tree();
    const POINT at = test::CentreOf(test::TextRectOf(tree, hosted.ItemOf("r")));
    test::ClickAt(tree, at);
    hosted.sink.events.clear();
    // The second press of a double click, as the window system delivers it.
    PostMessageW(tree, WM_LBUTTONUP, 0, test::PointParam(at));
    SendMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, test::PointParam(at));
    test::Pump();
    std::vector<std::string> names;
    for (const auto& event : hosted.sink.events) {
        if (event.rfind("MouseMove", 0) != 0) {
            names.push_back(event.substr(0, event.find(' ')));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"MouseDown", "DblClick", "MouseUp"}));
    EXPECT_TRUE(hosted.control.Nodes().Find("r")->Expanded());
}

// One typed character as WM_CHAR brings it (UTF-16) in the code page the view is told.
TEST(TreeViewControl, KeyPressCarriesTheCharactersCodeInTheAnsiCodePage) {
    const struct {
        unsigned codePage;
        wchar_t typed;
        std::vector<std::string> events;
    } cases[] = {
        {1252, L'd', {"KeyPress 100"}},
        {1252, L'\u20AC', {"KeyPress 128"}},  // the euro sign
        {1252, L'\u00E4', {"KeyPress 228"}},  // a-umlaut
        {1252, L'\u0080', {}},                // no character of 1252
        {1252, L'\u0416', {}},                // Cyrillic Zhe
        {1251, L'\u0416', {"KeyPress 198"}},
        {1251, L'\u20AC', {"KeyPress 136"}},
        {1251, L'\u00E4', {}},
        {932, L'\u3042', {"KeyPress " + std::to_string(static_cast<std::int16_t>(0x82A0))}},
    };
    for (const auto& c : cases) {
        HostedControl hosted;
        hosted.View().SetCodePage(c.codePage);
        SendMessageW(hosted.Tree(), WM_CHAR, c.typed, 1);
        std::vector<std::string> presses;
        std::copy_if(hosted.sink.events.begin(), hosted.sink.events.end(),
                     std::back_inserter(presses),
                     [](const std::string& event) { return event.rfind("KeyPress", 0) == 0; });
        EXPECT_EQ(presses, c.events) << c.codePage << " " << static_cast<int>(c.typed);
    }
}

// The character a changed code stands for in the code page is what the tree view gets
// (its search here); a code of no character gives it nothing. (The code page's characters
// both ways: tests/win32/AnsiTextTest.cpp.)
TEST(TreeViewControl, AChangedKeyAsciiReachesTheTreeViewThroughTheCodePage) {
    const struct {
        unsigned codePage;
        std::int16_t answer;
        const char* selected;  // the key of the node the tree view's search then selects
    } cases[] = {
        {1252, 100, "d"},  // "d": "Device Driver"
        {1251, 100, "d"},
        {932, 100, "d"},
        {932, 0x82, "r"},  // a lead byte alone: no character
    };
    for (const auto& c : cases) {
        HostedControl hosted;
        hosted.View().SetCodePage(c.codePage);
        SendMessageW(hosted.Tree(), TVM_SELECTITEM, TVGN_CARET,
                     reinterpret_cast<LPARAM>(hosted.ItemOf("r")));
        hosted.sink.onKeyPress = [&](std::int16_t& ascii) { ascii = c.answer; };
        SendMessageW(hosted.Tree(), WM_CHAR, L'x', 1);
        EXPECT_EQ(test::Selected(hosted.Tree()), hosted.ItemOf(c.selected))
            << c.codePage << " " << c.answer;
    }
}

std::string ClipboardText(HWND owner) {
    std::string text = "(none)";
    if (!OpenClipboard(owner)) {
        return "(not opened)";
    }
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = TextOf(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

TEST(TreeViewControl, CtrlCCopiesTheSelectedNodesTextAndCtrlShiftCItsFullPath) {
    const struct {
        bool ctrl, shift;
        bool path;  // the full path copied, not the text
        const char* copied;
    } cases[] = {
        {false, false, false, "(none)"},  // a plain C is the tree view's search
        {true, false, false, "Eigenschaften"},
        {true, true, true, nullptr},
        {false, true, false, "(none)"},
    };
    for (const auto& c : cases) {
        HostedControl hosted;
        auto node = hosted.control.Nodes().Find("C2A");
        node->EnsureVisible();
        const std::string process(
            hosted.control.Tree().TextOf(hosted.control.Tree().ParentIndex(node->Index())));
        SendMessageW(hosted.Tree(), TVM_SELECTITEM, TVGN_CARET,
                     reinterpret_cast<LPARAM>(hosted.ItemOf("C2A")));
        if (OpenClipboard(hosted.Tree())) {
            EmptyClipboard();
            CloseClipboard();
        }
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        BYTE pressed[256];
        std::copy(std::begin(keys), std::end(keys), pressed);
        pressed[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        pressed[VK_SHIFT] = c.shift ? 0x80 : 0;
        SetKeyboardState(pressed);
        SendMessageW(hosted.Tree(), WM_KEYDOWN, 'C', 1);
        SetKeyboardState(keys);
        const std::string expected =
            c.path ? "Prozesse|" + process + "|Eigenschaften" : std::string(c.copied);
        EXPECT_EQ(ClipboardText(hosted.Tree()), expected) << c.ctrl << c.shift;
        EXPECT_EQ(test::Selected(hosted.Tree()), hosted.ItemOf("C2A"));
    }
}

// The control hosted in a window of its own (not Form1's): a failure inside an event is
// reported through the host's toolkit, as the host reports any failure, and the program
// goes on (tests/support/FailingHandlers.h, as in the Qt view).
TEST(TreeViewControl, AFailingHandlerIsReportedThroughTheHostsToolkitAndTheProgramGoesOn) {
    for (const auto& c : test::kFailingCases) {
        HostedControl hosted;
        test::FailingHandler failing(c.event, c.fail);
        hosted.control.SetEventSink(&failing);
        if (std::string_view(c.event) == "KeyDown") {
            test::TypeKey(hosted.Tree(), VK_DOWN, 0);
        } else {
            test::ClickAt(hosted.Tree(),
                          test::CentreOf(test::TextRectOf(hosted.Tree(), hosted.ItemOf("r"))));
        }
        ASSERT_EQ(hosted.toolkit.boxes.size(), 1u) << c.report;
        EXPECT_EQ(hosted.toolkit.boxes[0].text, c.report);
        EXPECT_EQ(hosted.toolkit.boxes[0].title, "host");
        EXPECT_EQ(hosted.toolkit.boxes[0].icon, MessageIcon::Critical);
        hosted.control.SetEventSink(nullptr);
        test::ClickAt(hosted.Tree(),
                      test::CentreOf(test::TextRectOf(hosted.Tree(), hosted.ItemOf("d"))));
        EXPECT_EQ(hosted.control.NodeText(), "Device Driver") << c.report;
    }
}

TEST(TreeViewControl, AClickInDesignModeIsRefusedWith382AndChangesNothing) {
    HostedControl hosted;
    test::FailingHandler events("", [] {});
    hosted.control.SetEventSink(&events);
    test::SetKeptTexts(hosted.control);
    hosted.site.userMode = false;
    const POINT root = test::CentreOf(test::TextRectOf(hosted.Tree(), hosted.ItemOf("r")));

    test::ClickAt(hosted.Tree(), root);

    ASSERT_EQ(hosted.toolkit.boxes.size(), 1u);
    EXPECT_EQ(hosted.toolkit.boxes[0].text, "Laufzeitfehler '382'");
    EXPECT_EQ(hosted.control.NodeText(), test::kKeptNodeText);
    EXPECT_EQ(hosted.control.FullPath(), test::kKeptFullPath);
    EXPECT_EQ(hosted.control.ParentText(), test::kKeptParentText);
    EXPECT_TRUE(events.paths.empty());
    hosted.site.userMode = true;
    test::ClickAt(hosted.Tree(), root);
    EXPECT_EQ(hosted.control.FullPath(), "Prozesse");
    EXPECT_EQ(events.paths, std::vector<std::string>{"Prozesse"});
}

// The same keys give the same codes as in the Qt view (tests/support/KeyTable.h): the
// virtual key as Windows sends it, the character through code page 1252.
TEST(TreeViewControl, KeysHaveTheCodesOfTheSharedTableAndKeyPressIsInCodePage1252) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    for (const auto& key : test::kKeyCases) {
        HostedControl hosted;
        hosted.View().SetCodePage(1252);
        hosted.sink.events.clear();
        BYTE pressed[256];
        std::copy(std::begin(keys), std::end(keys), pressed);
        pressed[VK_SHIFT] = (key.shift & kShiftMask) != 0 ? 0x80 : 0;
        pressed[VK_CONTROL] = (key.shift & kCtrlMask) != 0 ? 0x80 : 0;
        SetKeyboardState(pressed);
        test::TypeKey(hosted.Tree(), static_cast<WPARAM>(key.keyCode),
                      static_cast<wchar_t>(key.typed));
        SetKeyboardState(keys);
        std::vector<std::string> raised;
        std::copy_if(hosted.sink.events.begin(), hosted.sink.events.end(),
                     std::back_inserter(raised),
                     [](const std::string& event) { return event.rfind("Key", 0) == 0; });
        std::vector<std::string> expected = {"KeyDown " + std::to_string(key.keyCode) + " " +
                                             std::to_string(key.shift)};
        if (key.keyAscii >= 0) {
            expected.push_back("KeyPress " + std::to_string(key.keyAscii));
        }
        expected.push_back("KeyUp " + std::to_string(key.keyCode) + " " +
                           std::to_string(key.shift));
        EXPECT_EQ(raised, expected) << key.name;
    }
}

// Answers KeyDown with `keyCode` (-1: leaves it).
class KeyDownAnswer final : public ZevudarEvents {
  public:
    explicit KeyDownAnswer(std::int16_t keyCode) : keyCode_(keyCode) {}
    void KeyDown(std::int16_t& KeyCode, std::int16_t&) override {
        if (keyCode_ >= 0) {
            KeyCode = keyCode_;
        }
    }

  private:
    std::int16_t keyCode_;
};

TEST(TreeViewControl, AKeyCodeSetToZeroOrChangedIsWhatTheTreeViewGets) {
    const struct {
        std::int16_t answer;
        const char* selectedAfter;
    } cases[] = {{-1, "d"}, {0, "r"}, {VK_UP, "r"}, {VK_END, "d"}};
    for (const auto& c : cases) {
        HostedControl hosted;
        KeyDownAnswer answer(c.answer);
        hosted.control.SetEventSink(&answer);
        SendMessageW(hosted.Tree(), TVM_SELECTITEM, TVGN_CARET,
                     reinterpret_cast<LPARAM>(hosted.ItemOf("r")));
        test::TypeKey(hosted.Tree(), VK_DOWN, 0);
        EXPECT_EQ(test::Selected(hosted.Tree()), hosted.ItemOf(c.selectedAfter)) << c.answer;
    }
}

TEST(TreeViewControl, ShiftStatesComeFromTheKeyboard) {
    HostedControl hosted;
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    BYTE pressed[256];
    std::copy(std::begin(keys), std::end(keys), pressed);
    pressed[VK_SHIFT] = 0x80;
    pressed[VK_CONTROL] = 0x80;
    SetKeyboardState(pressed);
    SendMessageW(hosted.Tree(), WM_KEYDOWN, VK_DOWN, 1);
    SetKeyboardState(keys);
    SendMessageW(hosted.Tree(), WM_SYSKEYDOWN, 'B', 1 | (1 << 29));  // Alt held
    EXPECT_EQ(hosted.sink.events, (std::vector<std::string>{"KeyDown 40 3", "KeyDown 66 4"}));
}

TEST(TreeViewControl, GetVisibleCountIsTheTreeViewsOwnCount) {
    HostedControl hosted;
    hosted.control.Nodes().Find("r")->SetExpanded(true);
    for (const int height : {300, 157, 60}) {
        SetWindowPos(hosted.window, nullptr, 0, 0, 400, height, SWP_NOMOVE | SWP_NOZORDER);
        const auto count = SendMessageW(hosted.Tree(), TVM_GETVISIBLECOUNT, 0, 0);
        EXPECT_EQ(hosted.control.GetVisibleCount(), count) << height;
        const auto row = SendMessageW(hosted.Tree(), TVM_GETITEMHEIGHT, 0, 0);
        RECT client{};
        GetClientRect(hosted.Tree(), &client);
        EXPECT_EQ(count, client.bottom / row) << height;
    }
    // The control learned its size in twips.
    EXPECT_NEAR(hosted.control.Tree().Height(), PixelsToTwips(60, hosted.View().Dpi()), 0.01);
}

// The build reveals "Device Driver" (inside its update batch): in a tree one row high, the
// rebuilt items scroll to it.
TEST(TreeViewControl, TheBuildsEnsureVisibleReachesTheRebuiltItems) {
    HostedControl hosted;
    const auto row = SendMessageW(hosted.Tree(), TVM_GETITEMHEIGHT, 0, 0);
    SetWindowPos(hosted.window, nullptr, 0, 0, 400, static_cast<int>(row) + 4,
                 SWP_NOMOVE | SWP_NOZORDER);
    hosted.control.ShowRootOnly();
    hosted.control.EnumProcess();
    test::Pump();
    RECT client{};
    GetClientRect(hosted.Tree(), &client);
    const RECT place = test::TextRectOf(hosted.Tree(), hosted.ItemOf("d"));
    EXPECT_GE(place.top, 0);
    EXPECT_LE(place.bottom, client.bottom);
}

TEST(TreeViewControl, ShowLastRevealsTheLastNodeAndRefreshRepaintsAtOnce) {
    HostedControl hosted;
    hosted.control.ShowLast();
    const auto last = hosted.control.Nodes()(hosted.control.Nodes().Count());
    const HTREEITEM item = hosted.View().Model().ItemOf(last.Index());
    ASSERT_NE(item, nullptr) << last.Text();
    RECT client{};
    GetClientRect(hosted.Tree(), &client);
    const RECT place = test::TextRectOf(hosted.Tree(), item);
    EXPECT_GE(place.top, 0);
    EXPECT_LE(place.bottom, client.bottom) << last.Text();

    const int paints = hosted.View().Paints();
    hosted.control.Refresh();  // at once, not at the next turn of the message loop
    EXPECT_GT(hosted.View().Paints(), paints);
}

}  // namespace
}  // namespace ruroviz::win32
