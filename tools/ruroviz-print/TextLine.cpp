#include "tools/ruroviz-print/TextLine.h"

namespace ruroviz {

void AppendTextLine(std::string& out, std::string_view line) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '\n';
}

}  // namespace ruroviz
