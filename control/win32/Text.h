#pragma once

// Texts between the tree (bytes) and Windows' wide-character API (UTF-16). The tree holds
// what the system services returned: UTF-8 on Linux and in our own literals, the ANSI code
// page in texts from an NT system's ANSI calls. A text that is not valid UTF-8 is shown
// byte for byte in the ANSI code page, so nothing is lost.

#include <string>
#include <string_view>

namespace ruroviz::win32 {

std::wstring WideOf(std::string_view text);
std::string TextOf(std::wstring_view wide);  // UTF-8

}  // namespace ruroviz::win32
