#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 600), or only
# the targets named. CI runs every target for a few seconds; run it long by hand:
#
#   scripts/fuzz.sh             # ten minutes a target
#   scripts/fuzz.sh 5           # a short check
#   scripts/fuzz.sh 3600 fuzz_snapshot_reader
#
# Each target starts from the seeds in fuzz/seeds/<name> and the project's fixtures, and
# keeps what it learns in build/fuzz/corpus/<name>. An input that breaks a promise is kept
# in build/fuzz/findings/ and the script fails; make each finding a fixture test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true

build=build/fuzz
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUROVIZ_FUZZ=ON \
  -DRUROVIZ_BUILD_TESTS=OFF -DRUROVIZ_BUILD_BENCH=OFF -DRUROVIZ_BUILD_QT=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# The seeds of each target beyond fuzz/seeds: fixtures of the project and of this machine.
seed_files() {
  case $1 in
    fuzz_snapshot_reader|fuzz_snapshot_tree)
      echo data/demo-snapshot.json tests/snapshot/data/*.json ;;
    fuzz_elf_reader|fuzz_exe_type)
      echo "$build/fuzz/fuzz_elf_reader" /bin/sh ;;
  esac
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(cd "$build/fuzz" && ls fuzz_* | grep -v '\.' ))
fi
# The generated /proc trees are written and removed for every input: keep them in memory.
if [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

findings=$build/findings
mkdir -p "$findings"
status=0
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  if [ -d "fuzz/seeds/$name" ]; then
    cp -n fuzz/seeds/"$name"/* "$corpus"/
  fi
  for file in $(seed_files "$target"); do
    head -c 4096 "$file" > "$corpus/seed-$(basename "$file")"
  done
  log=$build/$name.log
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/$name-" "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} inputs in ${seconds}s, no finding"
  else
    echo "$target: FINDING (see $log and $findings)"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
