#include "tools/ruroviz-print/TextLine.h"

#include "sysinfo/SafeText.h"

namespace ruroviz {

void AppendTextLine(std::string& out, std::string_view line) {
    out += EscapeForTerminal(line);
    out += '\n';
}

}  // namespace ruroviz
