#!/usr/bin/env bash
# Runs a Windows executable under Wine, in one of the project's own Wine prefixes: a 64-bit
# prefix that also runs 32-bit programs (WoW64). Each prefix is made once, under a lock,
# because several wineboots started at the same time (ctest -j, test discovery) fail.
#
# RUROVIZ_WINE_GRAPHICS: "null" (the default) creates and measures windows without showing
# them, so no display is needed; "x11" shows them on $DISPLAY, with Wine drawing the frames
# itself (unmanaged), as under an X server without a window manager.
# RUROVIZ_WINEPREFIX overrides where the prefixes live: each is that path followed by
# "-null" or "-x11".
set -euo pipefail

graphics=${RUROVIZ_WINE_GRAPHICS:-null}
prefix=${RUROVIZ_WINEPREFIX:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/ruroviz/wine}-$graphics
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
[ "$graphics" = x11 ] || unset DISPLAY

# Everything Wine starts here is told nothing of the lock's descriptor (9>&-): the wine
# server and Wine's services outlive this script, and holding the lock they would keep every
# other caller waiting until they end.
make_prefix() {
  rm -rf "$prefix"
  wineboot -i >/dev/null 2>&1 9>&- || true
  wineserver -w 9>&-
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$graphics" /f >/dev/null 2>&1 9>&-
  if [ "$graphics" = x11 ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 9>&-
  fi
  wineserver -w 9>&-
  touch "$prefix/.ruroviz-ready"
}

# Wine draws the caption's buttons with the Marlett font (the close box is its letter "r").
# Debian's fonts-wine puts Wine's own TrueType fonts in /usr/share/wine/fonts, where this
# Wine (8.0) does not look for them (a new prefix lists neither Marlett nor Tahoma): Marlett
# is copied into the prefix's Fonts folder, where it does.
add_marlett() {
  local font=/usr/share/wine/fonts/marlett.ttf fonts=$prefix/drive_c/windows/Fonts
  if [ -f "$font" ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
    cp "$font" "$fonts/"
  fi
}

# The wine server, and the services Wine starts with it, keep the descriptors of the
# program that started them: started by a test program, they would hold its output pipe
# open, and whoever reads that (ctest, GoogleTest's discovery) would wait for them to end.
# So they are started here, once, with no descriptor of ours. A wine server that ends while
# a new client connects makes that client fail ("recvmsg: Connection reset by peer"); by
# default it ends 3 seconds after its last client, which the gaps between test programs
# reach, so this one stays five minutes. `wineserver -p300` ends at once, status 2, where a
# server runs already.
start_server() {
  if wineserver -p300 </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
}

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  [ -f "$prefix/.ruroviz-ready" ] || make_prefix
  add_marlett
  start_server
) 9>"$prefix.lock"

# Listing a test program's tests (GoogleTest's discovery, many programs at once while a
# build links them) has no side effects: where Wine fails under that load, or the program
# hangs at its exit after listing (seen on a loaded 2-core machine), it is asked again, and
# only the answer that succeeded is passed on.
if [[ " $* " == *" --gtest_list_tests "* ]]; then
  listing=$(mktemp)
  trap 'rm -f "$listing"' EXIT
  for attempt in 1 2 3; do
    status=0
    timeout 90 wine "$@" >"$listing" || status=$?
    if [ "$status" -eq 0 ]; then
      break
    fi
    echo "wine-run.sh: listing the tests of $1 failed (status $status), attempt $attempt" >&2
    sleep 1
  done
  cat "$listing"
  exit "$status"
fi

exec wine "$@"
