#include "control/win32/Text.h"

#include <windows.h>

namespace ruroviz::win32 {

namespace {

std::wstring Decode(UINT codePage, DWORD flags, std::string_view text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

}  // namespace

std::wstring WideOf(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    std::wstring wide = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, text);
    if (wide.empty()) {  // not UTF-8: the ANSI code page's characters
        wide = Decode(CP_ACP, 0, text);
    }
    return wide;
}

std::string TextOf(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace ruroviz::win32
