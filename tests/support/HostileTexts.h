#pragma once

// The texts a hostile process can give the tree (its name, its paths): every byte value,
// broken and truncated UTF-8, DEL, C1, the bidirectional formatting characters and their
// neighbours, quotes, backslashes and slashes, a NUL inside and nothing at all. Every
// writer's tests use the one list.

#include <string>
#include <vector>

namespace ruroviz::test {

inline std::vector<std::string> HostileTexts() {
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    return {
        everyByte,
        std::string("nul\0inside", 10),
        "\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F \xC2\xA0 \x7F del",
        "trunc\xE2\x82",
        "\xE2\x80\xAE\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C"
        " \xE2\x80\xAF\xE2\x81\xAA\xD8\x9B",
        "\xF0\x9F\x98\x80 \xED\xA0\x80 surrogate \xC0\xAF overlong \xF5\x80\x80\x80 \xE2\x80",
        "quote \" backslash \\ slash / C:\\x86\\u \b\f\n\r\t \x1F \x01",
        "",
    };
}

}  // namespace ruroviz::test
