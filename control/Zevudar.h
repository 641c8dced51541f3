#pragma once

// Zevudar, the embeddable process-tree control: one tree view filled by the process tree
// builder, the tree view's appearance properties passed straight through, the saved
// properties, the tree view's events relayed to the host, the node clicked last, and a few
// commands. Toolkit-neutral: a view attaches to Tree() and calls the Tree_* relays with
// its events' arguments; the host supplies the site, the toolkit and the system services.
//
// The public members 1 to 24 are declared in the order the control publishes them
// (Members.h holds their help texts); the container's calls and the relays follow.

#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "control/ContainerSite.h"
#include "control/HostToolkit.h"
#include "control/PropertyBag.h"
#include "control/TreeEvents.h"
#include "control/ZevudarEvents.h"
#include "sysinfo/Records.h"
#include "sysinfo/SystemServices.h"
#include "tree/Builder.h"
#include "tree/Font.h"
#include "tree/TreeProperty.h"
#include "tree/TreeView.h"

namespace ruroviz {

// A refused set of FullPath or ParentText while the container is being designed.
inline constexpr int kErrSetNotPermittedInDesignMode = 382;

// An error the control raises itself. It carries its number alone: the wording belongs to
// the host's error reporting (what() is only "Error <number>").
class ControlError : public std::exception {
  public:
    explicit ControlError(int number);
    int Number() const noexcept { return number_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    int number_;
    std::string what_;
};

class Zevudar final : public TreeEvents {
  public:
    // Runs UserControl_Initialize: the tree is built when the control is created. The
    // collaborators must outlive the control.
    Zevudar(ContainerSite& site, HostToolkit& toolkit, SystemServices& services);
    Zevudar(const Zevudar&) = delete;
    Zevudar& operator=(const Zevudar&) = delete;

    // The host's toolkit services, through which a view reports what it cannot pass on.
    HostToolkit& Toolkit() const { return toolkit_; }

    // The delegated properties below have no store here: every read asks the tree, every
    // write goes to the tree and then notifies the site with the property's name. A value
    // the tree refuses reaches the caller, and no notice is sent.

    // 1
    bool Enabled() const;
    void SetEnabled(bool New_Enabled);
    // 2: the tree's own font object, shared. A change made through it reaches the tree and
    // its views and sends no notice. The setter hands the same object to the tree.
    const FontPtr& Font() const;
    void SetFont(FontPtr New_Font);
    // 3
    std::int32_t BorderStyle() const;
    void SetBorderStyle(std::int32_t New_BorderStyle);
    // 4: asks the tree's views for a complete repaint.
    void Refresh();
    // 5
    std::int32_t Appearance() const;
    void SetAppearance(std::int32_t New_Appearance);
    // 6: the number of nodes that fit in the tree's visible area. An attached view counts
    // them; without one it is the number of whole rows in the tree's height, a row being
    // the larger of a 16-pixel picture (240 twips) and 1.25 times the font size in twips
    // (20 twips a point), rounded up: 0 before the control has been sized.
    std::int32_t GetVisibleCount() const;
    // 7
    bool HideSelection() const;
    void SetHideSelection(bool New_HideSelection);
    // 8: in twips.
    float Indentation() const;
    void SetIndentation(float New_Indentation);
    // 9
    std::int32_t LineStyle() const;
    void SetLineStyle(std::int32_t New_LineStyle);
    // 10: the tree's own node collection. The tree keeps it: SetNodes accepts only that
    // same collection (and notifies "Nodes"); any other throws TreeError 380.
    TreeView::NodeCollection& Nodes();
    const TreeView::NodeCollection& Nodes() const;
    void SetNodes(TreeView::NodeCollection& New_Nodes);
    // 11
    std::string PathSeparator() const;
    void SetPathSeparator(std::string New_PathSeparator);
    // 12
    bool Sorted() const;
    void SetSorted(bool New_Sorted);
    // 13
    std::int32_t Style() const;
    void SetStyle(std::int32_t New_Style);
    // 14
    std::string ToolTipText() const;
    void SetToolTipText(std::string New_ToolTipText);
    // 15: clears the tree and builds it anew from the system services.
    void EnumProcess();
    // 16 to 18: the node clicked last. Set by Tree_NodeClick; a host may set them too.
    // FullPath and ParentText refuse a set while the container is being designed
    // (ControlError 382, nothing changed, no notice); NodeText is accepted in both modes.
    // Rebuilding the tree leaves them as they are.
    std::string NodeText() const;
    void SetNodeText(std::string New_NodeText);
    std::string FullPath() const;
    void SetFullPath(std::string New_FullPath);
    std::string ParentText() const;
    void SetParentText(std::string New_ParentText);
    // 19: makes the node added last visible (its ancestors expanded, scrolled into view).
    // An empty tree: TreeError 35600, nothing changed.
    void ShowLast();
    // 20: collapses the first node (after a build the root "Prozesse"); nothing else.
    void ShowRootOnly();
    // 21: the About box, modal, through the host's toolkit.
    void About();
    // 22 to 24: the native information branch of one process (see ProcessTreeBuilder).
    void GetDdkInfos(Handle& hProc, ProcessId& pid, std::string& Ausgangsknoten);
    std::string AddDdkNode(std::string& Ausgangsknoten, std::string& NodeText);
    void AddDdkInfo(std::string& Ausgangsknoten, std::string& Info);

    // The container's calls.

    // Builds the tree (run by the constructor).
    void UserControl_Initialize();
    // Restores the 14 saved entries in order (the delegated properties saved, as
    // DelegatedProperties() lists them, then NodeText, FullPath and ParentText), each with
    // its default; an entry that cannot
    // be read or applied stops the rest and reaches the caller. Notifies "Font" only.
    void UserControl_ReadProperties(const PropertyBag& PropBag);
    // Saves the 14 entries in order; a value equal to its default is not stored.
    void UserControl_WriteProperties(PropertyBag& PropBag) const;
    // Gives the tree the control's width and height; the tree stays at (0, 0).
    void UserControl_Resize();
    // The host sizes the control (twips); runs UserControl_Resize.
    void SetSize(float width, float height);
    float Width() const { return width_; }
    float Height() const { return height_; }

    // The tree view: views attach to it as observers.
    TreeView& Tree() { return tree_; }
    const TreeView& Tree() const { return tree_; }
    // Where the control raises its events; nullptr: nowhere. Not owned.
    void SetEventSink(ZevudarEvents* sink) { sink_ = sink; }

    // The tree view's events (TreeEvents), called by its views. Each raises the control's event of
    // the same name at once with the very arguments given, so the caller finds what the host's
    // handler wrote.
    void Tree_Click() override;
    void Tree_DblClick() override;
    void Tree_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void Tree_KeyPress(std::int16_t& KeyAscii) override;
    void Tree_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void Tree_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) override;
    void Tree_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) override;
    void Tree_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) override;
    // Sets FullPath, NodeText and ParentText through their setters (three notices, in that
    // order), then raises NodeClick with a fresh copy of the node's full path. Catches
    // nothing: in design mode it stops at FullPath with ControlError 382.
    void Tree_NodeClick(const Node& node) override;

  private:
    // One of the control's own saved texts: its key and where it is kept. Their default is
    // the empty text. The delegated properties' entries are in DelegatedProperties().
    struct SavedText {
        std::string_view key;
        std::string Zevudar::*member;
    };
    // NodeText, FullPath and ParentText, saved after the delegated properties.
    static std::span<const SavedText> SavedTexts();

    void Changed(std::string_view name);
    void Changed(TreeProperty property);
    void RefuseInDesignMode() const;

    ContainerSite& site_;
    HostToolkit& toolkit_;
    TreeView tree_;
    ProcessTreeBuilder builder_;
    ZevudarEvents* sink_ = nullptr;
    std::string nodeText_;
    std::string fullPath_;
    std::string parentText_;
    float width_ = 0.0f;
    float height_ = 0.0f;
};

// The text of the About box: the product and its version, what it shows, the copyright,
// separated by empty lines ("\r\n\r\n").
std::string AboutText();
inline constexpr std::string_view kAboutTitle = "Zevudar - ActiveX";

}  // namespace ruroviz
