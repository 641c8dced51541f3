/*
 * Converts bytes to padded Base64 text and back. The encoder indexes one alphabet string, and the
 * decoder looks characters up in an inverse table built from that string at compile time, so the
 * two directions stay in step. Decoding yields either all the bytes or a Base64Problem describing
 * the first problem met, never a partial result.
 */
#include "sysinfo/snapshot/Base64.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ruroviz::snapshot {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr int kNotInAlphabet = -1;

constexpr std::array<int, 256> MakeDecodeTable() {
    std::array<int, 256> table{};
    table.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    }
    return table;
}
constexpr std::array<int, 256> kDecode = MakeDecodeTable();

std::string CharacterText(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string("'") + c + "'";
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto byte = k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u;
            group = (group << 8) | byte;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // n input bytes fill n + 1 characters and padding the rest: "M" (n = 1) makes group
            // 0x4D0000, which gives "TQ==".
            text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : kPad;
        }
    }
    return text;
}

std::variant<std::string, Base64Problem> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return Base64Problem{"length " + std::to_string(text.size()) + " is not a multiple of 4"};
    }
    std::size_t padding = 0;
    // At most two are stripped; a '=' anywhere else stays in the data and fails the lookup below.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == kPad) {
        ++padding;
    }
    const std::size_t dataLength = text.size() - padding;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    std::size_t bits = 0;
    for (std::size_t i = 0; i < dataLength; ++i) {
        // Without the cast, bytes from 0x80 up would be negative indexes where char is signed.
        const int value = kDecode[static_cast<unsigned char>(text[i])];
        if (value == kNotInAlphabet) {
            return Base64Problem{"unexpected character " + CharacterText(text[i]) +
                                 " at position " + std::to_string(i)};
        }
        group = (group << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        // `bits` counts the low bits not yet written: over four characters it reaches 6, 12, 10
        // and 8, leaving 6, 4, 2 and 0.
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return bytes;
}

}  // namespace ruroviz::snapshot
