#!/usr/bin/env bash
# Formats the project's C++ sources with its .clang-format, and only those: CMake files and
# scripts are not C++, and the C++ formatter mangles them. With --check, changes nothing and
# fails where a source is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  exec clang-format --dry-run -Werror "${sources[@]}"
fi
exec clang-format -i "${sources[@]}"
