#include "host/StoredDesign.h"

namespace ruroviz::form1 {

std::string_view StoredDesign() {
    // Indentation: one centimetre in twips (1440 / 2.54).
    return R"(Font = Font "MS Sans Serif" 8.25 400 0 0 0 0
BorderStyle = Long 1
Indentation = Single 566.9291
LineStyle = Long 1
PathSeparator = String "@"
)";
}

}  // namespace ruroviz::form1
