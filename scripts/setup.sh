#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, where missing
# (the exporter's libraries and the prometheus and promtool its tests run; clang and its sanitizer and libFuzzer runtimes for the clang and fuzz builds, valgrind
# for scripts/valgrind.sh). clang, clang-format and the runtimes are Debian's default
# version, all three (libclang-rt-dev brings the runtimes of the clang that clang++ runs).
# With --windows also the MinGW-w64 cross compilers and Wine (64-bit and, through Debian's
# i386 architecture, 32-bit) with its Marlett font (fonts-wine: the caption buttons), for the
# Windows builds and their tests.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev
  qt6-base-dev libgl-dev libxcb1-dev
  openbox xdotool xclip
  xvfb xauth x11-utils imagemagick
  dpkg-dev debhelper file desktop-file-utils lintian appstream
  clang clang-format libclang-rt-dev valgrind
  strace python3-jsonschema openssl zlib1g-dev procps
  python3-psutil  # the baseline of bench/linux/against-psutil.py
  btrfs-progs  # a btrfs image for the live tests of files on subvolumes
  prometheus-cpp-dev libcpp-httplib-dev libyaml-cpp-dev libssl-dev libcrypt-dev
  prometheus
)
windows_packages=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine wine64 wine32:i386
  fonts-wine
)
[ "${1:-}" = --windows ] && packages+=("${windows_packages[@]}")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
