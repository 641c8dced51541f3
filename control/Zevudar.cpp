/*
 * Joins a tree view to its container: property calls go to the tree and are then reported to the
 * site, while input events from the view go out to an optional sink. The tree is filled during
 * construction through the builder, so it is already populated when saved properties are read
 * back. Three texts describing the clicked node are held here rather than in the tree; a node
 * click refreshes them before the sink hears of it. Loading and saving walk the same two tables,
 * one for properties the tree holds and one for these texts.
 */
#include "control/Zevudar.h"

#include <utility>

#include "control/DelegatedProperties.h"

namespace ruroviz {

// The text is built from the parameter, so number 5 gives "Error 5" whatever order the two members
// are initialised in.
ControlError::ControlError(int number)
    : number_(number), what_("Error " + std::to_string(number)) {}

Zevudar::Zevudar(ContainerSite& site, HostToolkit& toolkit, SystemServices& services)
    : site_(site), toolkit_(toolkit), builder_(tree_, services, toolkit) {
    // Enumeration runs inside the constructor, so an exception that escapes it means no control is
    // created.
    UserControl_Initialize();
}

// Takes a plain name for the properties kept in this class, which are reported by string; the
// overload below derives the name from a TreeProperty.
void Zevudar::Changed(std::string_view name) { site_.PropertyChanged(name); }
void Zevudar::Changed(TreeProperty property) { site_.PropertyChanged(NameOf(property)); }

// Must be called before a setter touches its member: the throw then leaves the old value in place
// and sends no notification.
void Zevudar::RefuseInDesignMode() const {
    if (!site_.UserMode()) {
        throw ControlError(kErrSetNotPermittedInDesignMode);
    }
}

bool Zevudar::Enabled() const { return tree_.Enabled(); }
// The tree takes the value first and the site is told second, the order the other delegating
// setters keep too. If the tree throws, no change is reported.
void Zevudar::SetEnabled(bool New_Enabled) {
    tree_.SetEnabled(New_Enabled);
    Changed(TreeProperty::Enabled);
}

const FontPtr& Zevudar::Font() const { return tree_.GetFont(); }
void Zevudar::SetFont(FontPtr New_Font) {
    tree_.SetFont(std::move(New_Font));
    Changed(TreeProperty::Font);
}

std::int32_t Zevudar::BorderStyle() const { return tree_.BorderStyle(); }
void Zevudar::SetBorderStyle(std::int32_t New_BorderStyle) {
    tree_.SetBorderStyle(New_BorderStyle);
    Changed(TreeProperty::BorderStyle);
}

void Zevudar::Refresh() { tree_.Refresh(); }

std::int32_t Zevudar::Appearance() const { return tree_.Appearance(); }
void Zevudar::SetAppearance(std::int32_t New_Appearance) {
    tree_.SetAppearance(New_Appearance);
    Changed(TreeProperty::Appearance);
}

std::int32_t Zevudar::GetVisibleCount() const { return tree_.GetVisibleCount(); }

bool Zevudar::HideSelection() const { return tree_.HideSelection(); }
void Zevudar::SetHideSelection(bool New_HideSelection) {
    tree_.SetHideSelection(New_HideSelection);
    Changed(TreeProperty::HideSelection);
}

float Zevudar::Indentation() const { return tree_.Indentation(); }
void Zevudar::SetIndentation(float New_Indentation) {
    tree_.SetIndentation(New_Indentation);
    Changed(TreeProperty::Indentation);
}

std::int32_t Zevudar::LineStyle() const { return tree_.LineStyle(); }
void Zevudar::SetLineStyle(std::int32_t New_LineStyle) {
    tree_.SetLineStyle(New_LineStyle);
    Changed(TreeProperty::LineStyle);
}

TreeView::NodeCollection& Zevudar::Nodes() { return tree_.Nodes(); }
const TreeView::NodeCollection& Zevudar::Nodes() const { return tree_.Nodes(); }
void Zevudar::SetNodes(TreeView::NodeCollection& New_Nodes) {
    // Compared by address, so only the tree's own collection passes. Assigning it back copies
    // nothing and merely reports the property as changed.
    if (&New_Nodes != &tree_.Nodes()) {
        throw TreeError(kErrInvalidArgument,
                        "Nodes: the tree keeps its own node collection; a collection of "
                        "another tree cannot be assigned");
    }
    Changed(TreeProperty::Nodes);
}

std::string Zevudar::PathSeparator() const { return tree_.PathSeparator(); }
void Zevudar::SetPathSeparator(std::string New_PathSeparator) {
    tree_.SetPathSeparator(std::move(New_PathSeparator));
    Changed(TreeProperty::PathSeparator);
}

bool Zevudar::Sorted() const { return tree_.Sorted(); }
void Zevudar::SetSorted(bool New_Sorted) {
    tree_.SetSorted(New_Sorted);
    Changed(TreeProperty::Sorted);
}

std::int32_t Zevudar::Style() const { return tree_.Style(); }
void Zevudar::SetStyle(std::int32_t New_Style) {
    tree_.SetStyle(New_Style);
    Changed(TreeProperty::Style);
}

std::string Zevudar::ToolTipText() const { return tree_.ToolTipText(); }
void Zevudar::SetToolTipText(std::string New_ToolTipText) {
    tree_.SetToolTipText(std::move(New_ToolTipText));
    Changed(TreeProperty::ToolTipText);
}

void Zevudar::EnumProcess() { builder_.EnumProcess(); }

std::string Zevudar::NodeText() const { return nodeText_; }
// Unlike FullPath and ParentText, this text can be set in design mode, so there is no
// RefuseInDesignMode call.
void Zevudar::SetNodeText(std::string New_NodeText) {
    nodeText_ = std::move(New_NodeText);
    Changed("NodeText");
}

std::string Zevudar::FullPath() const { return fullPath_; }
void Zevudar::SetFullPath(std::string New_FullPath) {
    RefuseInDesignMode();
    fullPath_ = std::move(New_FullPath);
    Changed("FullPath");
}

std::string Zevudar::ParentText() const { return parentText_; }
void Zevudar::SetParentText(std::string New_ParentText) {
    RefuseInDesignMode();
    parentText_ = std::move(New_ParentText);
    Changed("ParentText");
}

void Zevudar::ShowLast() {
    // Count and index are 32-bit: a tree of more than 32767 nodes still finds its last.
    auto& nodes = tree_.Nodes();
    // Item counts from 1, so the index of the last node equals Count(): with 5 nodes it is
    // Item(5), not Item(4).
    nodes.Item(nodes.Count()).EnsureVisible();
}

// Collapses the first node only; expansion states of the nodes below it are not touched here.
void Zevudar::ShowRootOnly() { tree_.Nodes().Item(1).SetExpanded(false); }

void Zevudar::About() {
    MessageBoxRequest box;
    box.title = std::string(kAboutTitle);
    box.text = AboutText();
    box.icon = MessageIcon::Information;
    box.buttons = MessageButtons::Ok;
    toolkit_.ShowMessageBox(box);
}

// The caller's own variables are passed through, so anything the builder writes into its reference
// parameters reaches the caller.
void Zevudar::GetDdkInfos(Handle& hProc, ProcessId& pid, std::string& Ausgangsknoten) {
    builder_.GetDdkInfos(hProc, pid, Ausgangsknoten);
}

std::string Zevudar::AddDdkNode(std::string& Ausgangsknoten, std::string& NodeText) {
    return builder_.AddDdkNode(Ausgangsknoten, NodeText);
}

void Zevudar::AddDdkInfo(std::string& Ausgangsknoten, std::string& Info) {
    builder_.AddDdkInfo(Ausgangsknoten, Info);
}

void Zevudar::UserControl_Initialize() { EnumProcess(); }

std::span<const Zevudar::SavedText> Zevudar::SavedTexts() {
    // One table serves both loading and saving, so a text added here is covered in both directions
    // under the same key. It is static because the returned span only points at it.
    static constexpr SavedText kTexts[] = {
        {"NodeText", &Zevudar::nodeText_},
        {"FullPath", &Zevudar::fullPath_},
        {"ParentText", &Zevudar::parentText_},
    };
    return kTexts;
}

void Zevudar::UserControl_ReadProperties(const PropertyBag& PropBag) {
    for (const auto& property : DelegatedProperties()) {
        if (property.saved) {
            const auto key = property.Name();
            // The fallback stands in for a missing entry and is the same call that saving compares
            // against. A property left out on saving because it equalled the fallback therefore
            // comes back as the fallback.
            property.saved->restore(
                *this, PropBag.ReadProperty(key, property.saved->fallback(site_)), key);
        }
    }
    // Straight into the control's texts, past the design-mode check.
    for (const auto& text : SavedTexts()) {
        // A missing key resets the text to empty rather than keeping the old one. Writing the
        // member directly also sends no change notice. If ToString throws, the values restored
        // before it stay.
        this->*text.member =
            ToString(PropBag.ReadProperty(text.key, PropertyValue(std::string())), text.key);
    }
}

void Zevudar::UserControl_WriteProperties(PropertyBag& PropBag) const {
    for (const auto& property : DelegatedProperties()) {
        if (property.saved) {
            // The bag drops a value equal to its fallback, and removes an entry already there
            // under that name.
            PropBag.WriteProperty(property.Name(), property.saved->saved(tree_),
                                  property.saved->fallback(site_));
        }
    }
    for (const auto& text : SavedTexts()) {
        // An empty text equals its default and so leaves no entry in the bag.
        PropBag.WriteProperty(text.key, PropertyValue(this->*text.member),
                              PropertyValue(std::string()));
    }
}

void Zevudar::UserControl_Resize() {
    tree_.SetWidth(width_);
    tree_.SetHeight(height_);
}

// The size is stored before UserControl_Resize runs, because that method takes no arguments and
// copies width_ and height_ to the tree.
void Zevudar::SetSize(float width, float height) {
    width_ = width;
    height_ = height;
    UserControl_Resize();
}

void Zevudar::Tree_Click() {
    // Without a sink the event is simply dropped; the other relays do the same.
    if (sink_) {
        sink_->Click();
    }
}

void Zevudar::Tree_DblClick() {
    if (sink_) {
        sink_->DblClick();
    }
}

void Zevudar::Tree_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) {
    // The view's variables are handed on rather than local copies, so a change made through a
    // reference is what the view reads afterwards. With no sink they return unchanged.
    if (sink_) {
        sink_->KeyDown(KeyCode, Shift);
    }
}

void Zevudar::Tree_KeyPress(std::int16_t& KeyAscii) {
    if (sink_) {
        sink_->KeyPress(KeyAscii);
    }
}

void Zevudar::Tree_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) {
    if (sink_) {
        sink_->KeyUp(KeyCode, Shift);
    }
}

void Zevudar::Tree_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) {
    if (sink_) {
        sink_->MouseDown(Button, Shift, x, y);
    }
}

void Zevudar::Tree_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) {
    if (sink_) {
        sink_->MouseMove(Button, Shift, x, y);
    }
}

void Zevudar::Tree_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& x, float& y) {
    if (sink_) {
        sink_->MouseUp(Button, Shift, x, y);
    }
}

void Zevudar::Tree_NodeClick(const Node& node) {
    // The three texts are updated before the sink is called, so a handler that reads them sees the
    // clicked node. Going through the setters also reports each one to the site.
    SetFullPath(node.FullPath());
    SetNodeText(std::string(node.Text()));
    const auto parent = node.Parent();
    // A top-level node has no parent and gives an empty ParentText, clearing the one left by an
    // earlier click.
    SetParentText(parent ? std::string(parent->Text()) : std::string());
    // A separate copy is handed over, so a handler that alters its argument cannot change the
    // stored FullPath.
    std::string NodePfad = node.FullPath();
    if (sink_) {
        sink_->NodeClick(NodePfad);
    }
}

std::string AboutText() {
    // ZEVUDAR_VERSION must expand to a string literal, since it is joined to its neighbours by
    // literal concatenation.
    std::string text = "Zevudar " ZEVUDAR_VERSION ", the process-tree control of Ruroviz";
    text += "\r\n\r\n";
    text +=
        "Shows every running process with its properties, modules, memory counters, times "
        "and native kernel information, and every loaded device driver.";
    text += "\r\n\r\n";
    text += "Copyright (c) 2026 the Ruroviz developers. Licensed under the MIT licence.";
    return text;
}

}  // namespace ruroviz
