/*
 * Copies the text left to right, turning each whole platform line end into "\n"; on Windows
 * "a\r\nb\rc" becomes "a\nb\rc", the lone "\r" kept.
 */
#include "tests/support/RunProgram.h"

namespace ruroviz::test {

std::string WithNewlines(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at).starts_with(kTextLineEnd)) {
            result += '\n';
            at += kTextLineEnd.size();
        } else {
            result += text[at++];
        }
    }
    return result;
}

}  // namespace ruroviz::test
