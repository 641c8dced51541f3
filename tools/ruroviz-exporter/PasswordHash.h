#pragma once

// Passwords checked against bcrypt hashes by the system's crypt (libcrypt), which knows
// $2y$, $2b$ and $2a$. The POSIX folder provides it.

#include <string>
#include <string_view>

namespace ruroviz::exporter {

// Whether crypt takes `hash` as a setting (a bcrypt hash it can check against).
bool IsUsableHash(const std::string& hash);

// Whether `password` hashes to `hash`; the comparison takes the same time wherever the two
// differ. A password holding a NUL byte never matches (crypt takes C strings).
bool PasswordMatches(std::string_view password, const std::string& hash);

}  // namespace ruroviz::exporter
