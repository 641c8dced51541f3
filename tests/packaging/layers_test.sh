#!/usr/bin/env bash
# The layering check (cmake/CheckLayers.cmake) on small source trees of one file each:
# every rule it keeps fails the check with a message naming the file, line and include,
# and what the rules allow (platform folders, lower layers, standard headers) passes.
# Usage: layers_test.sh CHECK_SCRIPT
set -euo pipefail
check=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/ruroviz-layers-XXXXXX")
trap 'rm -rf "$work"' EXIT

# file | its include line | "ok", or what the check's message says
cases=$(cat <<'TABLE'
tree/Builder.h|#include "control/Zevudar.h"|tree/Builder.h:2: tree includes "control/Zevudar.h" of the higher layer control
sysinfo/PsApi.cpp|#include "tree/TreeView.h"|sysinfo/PsApi.cpp:2: sysinfo includes "tree/TreeView.h" of the higher layer tree
sysinfo/snapshot/SnapshotReader.cpp|#include "host/Form1.h"|sysinfo includes "host/Form1.h" of the higher layer host
control/Zevudar.cpp|#include "host/Form1.h"|control includes "host/Form1.h" of the higher layer host
control/qt/TreeModel.h|#include "host/qt/Form1Window.h"|control includes "host/qt/Form1Window.h" of the higher layer host
tools/ruroviz-print/TreeRender.cpp|#include "host/Form1.h"|tools/ruroviz-print includes "host/Form1.h" of the higher layer host
tree/Font.cpp|#include <unistd.h>|tree/Font.cpp:2: the core file includes <unistd.h>
sysinfo/snapshot/SnapshotReader.cpp|#include <sys/stat.h>|the core file includes <sys/stat.h>
host/Form1.cpp|#include <windows.h>|the core file includes <windows.h>
control/Zevudar.h|#include <QString>|the core file includes <QString>
control/Pictures.cpp|#include <xcb/xcb.h>|the core file includes <xcb/xcb.h>
sysinfo/snapshot/JsonReader.cpp|#include <nlohmann/json.hpp>|the core file includes <nlohmann/json.hpp>
sysinfo/PsApi.h|#include "sysinfo/linux/ProcParsers.h"|the core file includes "sysinfo/linux/ProcParsers.h" of a platform folder
tree/TreeView.h|#include "sysinfo/win32/Win32Services.h"|the core file includes "sysinfo/win32/Win32Services.h" of a platform folder
tree/Builder.cpp|#include "sysinfo/PsApi.h"|ok
tree/TreeView.cpp|#include <cstdio>|ok
host/Form1.cpp|#include "control/Zevudar.h"|ok
sysinfo/posix/PseudoFileSystem.cpp|#include <sys/statfs.h>|ok
sysinfo/linux/ProcParsers.cpp|#include "sysinfo/posix/PseudoFileSystem.h"|ok
tools/ruroviz-print/posix/StandardOutput.cpp|#include <unistd.h>|ok
tools/ruroviz-print/main.cpp|#include "tree/Builder.h"|ok
control/qt/ZevudarWidget.h|#include <QWidget>|ok
control/win32/Input.cpp|#include <windows.h>|ok
host/qt/x11/WindowManager.cpp|#include <xcb/xcb.h>|ok
host/qt/Form1Window.cpp|#include "host/qt/x11/WindowManager.h"|ok
TABLE
)

failures=0
number=0
while IFS='|' read -r file include expected; do
  number=$((number + 1))
  tree=$work/$number
  mkdir -p "$(dirname "$tree/$file")"
  printf '#pragma once\n%s\n' "$include" >"$tree/$file"
  if output=$(cmake -DSOURCE_DIR="$tree" -P "$check" 2>&1); then
    verdict=ok
  else
    verdict=failed
  fi
  if [ "$expected" = ok ]; then
    [ "$verdict" = ok ] && continue
    echo "FAILED: $file with '$include' was refused:"; echo "$output"
  elif [ "$verdict" = ok ]; then
    echo "FAILED: $file with '$include' passed the check"
  elif ! grep -qF -- "$expected" <<<"$output"; then
    echo "FAILED: $file with '$include': the message does not say '$expected':"; echo "$output"
  else
    continue
  fi
  failures=$((failures + 1))
done <<<"$cases"

# Several faults are all named, each once.
tree=$work/several
mkdir -p "$tree/tree" "$tree/sysinfo"
printf '#include "control/Zevudar.h"\n#include <vector>\n#include <unistd.h>\n' >"$tree/tree/TreeView.h"
printf '#include "host/Form1.h"\n' >"$tree/sysinfo/Records.h"
output=$(cmake -DSOURCE_DIR="$tree" -P "$check" 2>&1) && { echo "FAILED: three faults passed"; failures=$((failures + 1)); }
for expected in 'Layering: 3 include(s) break the layers' 'tree/TreeView.h:1:' 'tree/TreeView.h:3:' 'sysinfo/Records.h:1:'; do
  grep -qF -- "$expected" <<<"$output" || { echo "FAILED: three faults: no '$expected' in:"; echo "$output"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every case as expected"
