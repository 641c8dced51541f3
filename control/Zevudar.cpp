#include "control/Zevudar.h"

#include <utility>

#include "tree/TreeViewDefaults.h"

namespace ruroviz {

namespace {

PropertyValue Text(std::string_view text) { return PropertyValue(std::string(text)); }

}  // namespace

ControlError::ControlError(int number)
    : number_(number), what_("Error " + std::to_string(number)) {}

Zevudar::Zevudar(ContainerSite& site, HostToolkit& toolkit, SystemServices& services)
    : site_(site), toolkit_(toolkit), builder_(tree_, services, toolkit) {
    UserControl_Initialize();
}

void Zevudar::Changed(std::string_view name) { site_.PropertyChanged(name); }

void Zevudar::RefuseInDesignMode() const {
    if (!site_.UserMode()) {
        throw ControlError(kErrSetNotPermittedInDesignMode);
    }
}

bool Zevudar::Enabled() const { return tree_.Enabled(); }
void Zevudar::SetEnabled(bool New_Enabled) {
    tree_.SetEnabled(New_Enabled);
    Changed("Enabled");
}

const FontPtr& Zevudar::Font() const { return tree_.GetFont(); }
void Zevudar::SetFont(FontPtr New_Font) {
    tree_.SetFont(std::move(New_Font));
    Changed("Font");
}

std::int32_t Zevudar::BorderStyle() const { return tree_.BorderStyle(); }
void Zevudar::SetBorderStyle(std::int32_t New_BorderStyle) {
    tree_.SetBorderStyle(New_BorderStyle);
    Changed("BorderStyle");
}

void Zevudar::Refresh() { tree_.Refresh(); }

std::int32_t Zevudar::Appearance() const { return tree_.Appearance(); }
void Zevudar::SetAppearance(std::int32_t New_Appearance) {
    tree_.SetAppearance(New_Appearance);
    Changed("Appearance");
}

std::int32_t Zevudar::GetVisibleCount() const { return tree_.GetVisibleCount(); }

bool Zevudar::HideSelection() const { return tree_.HideSelection(); }
void Zevudar::SetHideSelection(bool New_HideSelection) {
    tree_.SetHideSelection(New_HideSelection);
    Changed("HideSelection");
}

float Zevudar::Indentation() const { return tree_.Indentation(); }
void Zevudar::SetIndentation(float New_Indentation) {
    tree_.SetIndentation(New_Indentation);
    Changed("Indentation");
}

std::int32_t Zevudar::LineStyle() const { return tree_.LineStyle(); }
void Zevudar::SetLineStyle(std::int32_t New_LineStyle) {
    tree_.SetLineStyle(New_LineStyle);
    Changed("LineStyle");
}

TreeView::NodeCollection& Zevudar::Nodes() { return tree_.Nodes(); }
const TreeView::NodeCollection& Zevudar::Nodes() const { return tree_.Nodes(); }
void Zevudar::SetNodes(TreeView::NodeCollection& New_Nodes) {
    if (&New_Nodes != &tree_.Nodes()) {
        throw TreeError(kErrInvalidArgument,
                        "Nodes: the tree keeps its own node collection; a collection of "
                        "another tree cannot be assigned");
    }
    Changed("Nodes");
}

std::string Zevudar::PathSeparator() const { return tree_.PathSeparator(); }
void Zevudar::SetPathSeparator(std::string New_PathSeparator) {
    tree_.SetPathSeparator(std::move(New_PathSeparator));
    Changed("PathSeparator");
}

bool Zevudar::Sorted() const { return tree_.Sorted(); }
void Zevudar::SetSorted(bool New_Sorted) {
    tree_.SetSorted(New_Sorted);
    Changed("Sorted");
}

std::int32_t Zevudar::Style() const { return tree_.Style(); }
void Zevudar::SetStyle(std::int32_t New_Style) {
    tree_.SetStyle(New_Style);
    Changed("Style");
}

std::string Zevudar::ToolTipText() const { return tree_.ToolTipText(); }
void Zevudar::SetToolTipText(std::string New_ToolTipText) {
    tree_.SetToolTipText(std::move(New_ToolTipText));
    Changed("ToolTipText");
}

void Zevudar::EnumProcess() { builder_.EnumProcess(); }

std::string Zevudar::NodeText() const { return nodeText_; }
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
    nodes.Item(nodes.Count()).EnsureVisible();
}

void Zevudar::ShowRootOnly() { tree_.Nodes().Item(1).SetExpanded(false); }

void Zevudar::About() {
    MessageBoxRequest box;
    box.title = std::string(kAboutTitle);
    box.text = AboutText();
    box.icon = MessageIcon::Information;
    box.buttons = MessageButtons::Ok;
    toolkit_.ShowMessageBox(box);
}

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

std::span<const Zevudar::SavedEntry> Zevudar::SavedEntries() {
    namespace def = tree_default;
    using V = PropertyValue;
    using C = const Zevudar&;
    using K = std::string_view;
    // Entries 1 and 3 to 11 go straight into the tree, without a notice; the font goes
    // through the control's own setter (one notice, "Font"); 12 to 14 straight into the
    // control's texts, past the design-mode check.
    static constexpr SavedEntry kEntries[] = {
        {"Enabled", [](C) { return V(def::kEnabled); }, [](C c) { return V(c.tree_.Enabled()); },
         [](Zevudar& c, const V& v, K k) { c.tree_.SetEnabled(ToBoolean(v, k)); }},
        {"Font", [](C c) { return V(c.site_.AmbientFont()); },
         [](C c) { return V(c.Font()->Description()); },
         [](Zevudar& c, const V& v, K k) { c.SetFont(MakeFont(ToFont(v, k))); }},
        {"BorderStyle", [](C) { return V(def::kBorderStyle); },
         [](C c) { return V(c.tree_.BorderStyle()); },
         [](Zevudar& c, const V& v, K k) { c.tree_.SetBorderStyle(ToLong(v, k)); }},
        {"Appearance", [](C) { return V(def::kAppearance); },
         [](C c) { return V(c.tree_.Appearance()); },
         [](Zevudar& c, const V& v, K k) { c.tree_.SetAppearance(ToLong(v, k)); }},
        {"HideSelection", [](C) { return V(def::kHideSelection); },
         [](C c) { return V(c.tree_.HideSelection()); },
         [](Zevudar& c, const V& v, K k) { c.tree_.SetHideSelection(ToBoolean(v, k)); }},
        {"Indentation", [](C) { return V(def::kIndentation); },
         [](C c) { return V(c.tree_.Indentation()); },
         [](Zevudar& c, const V& v, K k) { c.tree_.SetIndentation(ToSingle(v, k)); }},
        {"LineStyle", [](C) { return V(def::kLineStyle); },
         [](C c) { return V(c.tree_.LineStyle()); },
         [](Zevudar& c, const V& v, K k) { c.tree_.SetLineStyle(ToLong(v, k)); }},
        {"PathSeparator", [](C) { return Text(def::kPathSeparator); },
         [](C c) { return V(c.tree_.PathSeparator()); },
         [](Zevudar& c, const V& v, K k) { c.tree_.SetPathSeparator(ToString(v, k)); }},
        {"Sorted", [](C) { return V(def::kSorted); }, [](C c) { return V(c.tree_.Sorted()); },
         [](Zevudar& c, const V& v, K k) { c.tree_.SetSorted(ToBoolean(v, k)); }},
        {"Style", [](C) { return V(def::kStyle); }, [](C c) { return V(c.tree_.Style()); },
         [](Zevudar& c, const V& v, K k) { c.tree_.SetStyle(ToLong(v, k)); }},
        {"ToolTipText", [](C) { return Text(def::kToolTipText); },
         [](C c) { return V(c.tree_.ToolTipText()); },
         [](Zevudar& c, const V& v, K k) { c.tree_.SetToolTipText(ToString(v, k)); }},
        {"NodeText", [](C) { return Text(""); }, [](C c) { return V(c.nodeText_); },
         [](Zevudar& c, const V& v, K k) { c.nodeText_ = ToString(v, k); }},
        {"FullPath", [](C) { return Text(""); }, [](C c) { return V(c.fullPath_); },
         [](Zevudar& c, const V& v, K k) { c.fullPath_ = ToString(v, k); }},
        {"ParentText", [](C) { return Text(""); }, [](C c) { return V(c.parentText_); },
         [](Zevudar& c, const V& v, K k) { c.parentText_ = ToString(v, k); }},
    };
    return kEntries;
}

void Zevudar::UserControl_ReadProperties(const PropertyBag& PropBag) {
    for (const auto& entry : SavedEntries()) {
        entry.restore(*this, PropBag.ReadProperty(entry.key, entry.fallback(*this)), entry.key);
    }
}

void Zevudar::UserControl_WriteProperties(PropertyBag& PropBag) const {
    for (const auto& entry : SavedEntries()) {
        PropBag.WriteProperty(entry.key, entry.saved(*this), entry.fallback(*this));
    }
}

void Zevudar::UserControl_Resize() {
    tree_.SetWidth(width_);
    tree_.SetHeight(height_);
}

void Zevudar::SetSize(float width, float height) {
    width_ = width;
    height_ = height;
    UserControl_Resize();
}

void Zevudar::Tree_Click() {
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
    SetFullPath(node.FullPath());
    SetNodeText(std::string(node.Text()));
    const auto parent = node.Parent();
    SetParentText(parent ? std::string(parent->Text()) : std::string());
    std::string NodePfad = node.FullPath();
    if (sink_) {
        sink_->NodeClick(NodePfad);
    }
}

std::string AboutText() {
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
