#pragma once

// The twelve properties the control passes straight through to its tree view, said once:
// each one's name (the tree's, tree/TreeProperty.h), the type the control publishes, its
// help text, and its saved entry (the default, the value saved, how a read value is
// applied). The control's saved properties and its member table read them from here; the
// views learn of a change through the same TreeProperty.

#include <optional>
#include <span>
#include <string_view>

#include "control/ContainerSite.h"
#include "control/PropertyBag.h"
#include "tree/TreeProperty.h"
#include "tree/TreeView.h"

namespace ruroviz {

class Zevudar;

// A property's entry among the saved properties, under its name. A value equal to the
// default is not saved, and the default is restored where nothing was.
struct SavedProperty {
    PropertyValue (*fallback)(const ContainerSite& site);
    PropertyValue (*saved)(const TreeView& tree);
    // Applies a read value, converted to the property's type (PropertyBagError naming
    // `key` where it cannot be): straight into the tree without a notice, the font through
    // the control's own setter.
    void (*restore)(Zevudar& control, const PropertyValue& value, std::string_view key);
};

struct DelegatedProperty {
    TreeProperty id;
    std::string_view type;               // as the control publishes it: "Boolean", "Long", ...
    std::string_view description;        // the published help text
    std::optional<SavedProperty> saved;  // none: not saved (the node collection)

    constexpr std::string_view Name() const { return NameOf(id); }
};

// The twelve, in the order the control declares and saves them.
std::span<const DelegatedProperty> DelegatedProperties();
// The entry of `id`; nullptr where the control does not pass `id` through (Width, Height).
const DelegatedProperty* FindDelegated(TreeProperty id);

}  // namespace ruroviz
