#!/usr/bin/env bash
# Makes the Debian source package and the binary packages of this source tree in OUT, as
# a distribution builds them: the tree's files (the ones git tracks, as they are now; every
# file but the build folders outside a git checkout) copied to OUT/ruroviz-VERSION, then
# dpkg-source -b and dpkg-buildpackage -us -uc -b there, so that nothing is written into
# the tree itself or its parent folder. DEB_BUILD_OPTIONS passes on (nocheck: without the
# test suite; parallel=N: the build's jobs).
# Usage: build-packages.sh OUT
set -euo pipefail
out=$1
source=$(cd "$(dirname "$0")/.." && pwd)
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -SVersion)
tree=$out/ruroviz-$version

mkdir -p "$out"
rm -rf "$tree"
mkdir "$tree"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # A tracked file deleted in the tree is left out (--ignore-failed-read).
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    tar -cf - --no-recursion --ignore-failed-read --null --files-from=- 2>/dev/null) |
    tar -xf - -C "$tree"
else
  tar -cf - -C "$source" --exclude=./build --exclude=./.git --exclude='./obj-*' . |
    tar -xf - -C "$tree"
fi
(cd "$out" && dpkg-source -b "ruroviz-$version")
(cd "$tree" && dpkg-buildpackage -us -uc -b)
