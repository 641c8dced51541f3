/*
 * Tests the exception's dynamic type against ControlError, then TreeError, and otherwise shows
 * what(), so a PropertyBagError, for instance, appears with its own message unchanged.
 */
#include "control/ErrorReport.h"

#include "control/Zevudar.h"
#include "tree/TreeView.h"

namespace ruroviz {

std::string ErrorReportText(const std::exception& error) {
    if (const auto* control = dynamic_cast<const ControlError*>(&error)) {
        return "Laufzeitfehler '" + std::to_string(control->Number()) + "'";
    }
    if (const auto* tree = dynamic_cast<const TreeError*>(&error)) {
        return "Laufzeitfehler '" + std::to_string(tree->Number()) + "':\r\n\r\n" + tree->what();
    }
    return error.what();
}

}  // namespace ruroviz
