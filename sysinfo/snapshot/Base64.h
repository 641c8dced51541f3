#pragma once

// Base64 of RFC 4648, section 4 (the standard alphabet, "=" padding), as the snapshot file
// holds file contents. Private to the snapshot backend.

#include <string>
#include <string_view>
#include <variant>

namespace ruroviz::snapshot {

struct Base64Problem {
    std::string message;  // e.g. "unexpected character '!' at position 5"
};

std::string EncodeBase64(std::string_view bytes);

// Strict: the length is a multiple of 4, padding only at the end, no white space.
std::variant<std::string, Base64Problem> DecodeBase64(std::string_view text);

}  // namespace ruroviz::snapshot
