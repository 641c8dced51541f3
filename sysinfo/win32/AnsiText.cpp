#include "sysinfo/win32/AnsiText.h"

#include <windows.h>

#include <algorithm>

namespace ruroviz::win32 {

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Empty where the text is empty or, with MB_ERR_INVALID_CHARS, not of the code page.
std::wstring Decode(UINT codePage, DWORD flags, std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
    if (IsAscii(ansi)) {
        return std::string(ansi);
    }
    return TextOf(Decode(CP_ACP, 0, ansi));
}

std::wstring WideOf(std::string_view text) {
    std::wstring wide = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, text);
    if (wide.empty() && !text.empty()) {  // not UTF-8: the ANSI code page's characters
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
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::optional<std::uint16_t> AnsiCodeOf(wchar_t character, unsigned codePage) {
    char bytes[2] = {};
    BOOL replaced = FALSE;
    // UTF-7 and UTF-8 take no default character ("WideCharToMultiByte function
    // (stringapiset.h)", Microsoft Learn); an ANSI code page is neither.
    const int length = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &character, 1, bytes,
                                             sizeof bytes, nullptr, &replaced);
    if (length <= 0 || replaced) {
        return std::nullopt;
    }
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    if (length == 1) {
        return first;
    }
    return static_cast<std::uint16_t>(first << 8 | static_cast<std::uint8_t>(bytes[1]));
}

std::optional<wchar_t> CharacterOfAnsiCode(std::uint16_t code, unsigned codePage) {
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    const std::string_view text =
        code > 0xFF ? std::string_view(bytes, 2) : std::string_view(bytes + 1, 1);
    const std::wstring wide = Decode(codePage, MB_ERR_INVALID_CHARS, text);
    if (wide.size() != 1) {
        return std::nullopt;
    }
    return wide.front();
}

}  // namespace ruroviz::win32
