#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs every target for SECONDS (default 600),
# or only the targets named, all at once on the machine's cores (one process a target; with
# fewer cores than targets, as many at a time as there are cores). CI runs 60 s a target:
#
#   scripts/fuzz.sh             # ten minutes a target
#   scripts/fuzz.sh 60          # CI's run
#   scripts/fuzz.sh 3600 fuzz_snapshot_reader
#
# Each target starts from its corpus, fuzz/corpus/<name> (kept in the repository), and from
# fixtures of the project and of this machine. What a run finds that reaches new code is
# merged back into fuzz/corpus/<name> (libFuzzer's -merge=1 keeps only inputs that add
# coverage, so the corpus stays small): commit it. An input that breaks a promise is kept
# in build/fuzz/findings/ and the script fails; make each finding a fixture test and put
# the input into the target's corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true

# The preset "fuzz" (CMakePresets.json): clang, libFuzzer and both sanitizers, in build/fuzz.
build=build/fuzz
cores=$(nproc)
cmake --preset fuzz >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(sed -n 's/^ *ruroviz_add_fuzzer(\(fuzz_[a-z_]*\).*/\1/p' fuzz/CMakeLists.txt))
fi
# Only the targets: the rest of the project is not needed here.
cmake --build --preset fuzz -j "$cores" --target "${targets[@]}"

# The seeds of each target beyond its corpus: fixtures of the project and of this machine.
seed_files() {
  case $1 in
    fuzz_snapshot_reader|fuzz_snapshot_tree)
      echo data/demo-snapshot.json tests/snapshot/data/*.json ;;
    fuzz_elf_reader|fuzz_exe_type)
      echo "$build/fuzz/fuzz_elf_reader" /bin/sh ;;
  esac
}

# The generated /proc trees are written and removed for every input: keep them in memory.
if [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

findings=$build/findings
work=$build/work
mkdir -p "$findings"
rm -rf "$work"

# Runs one target for the time given from a working copy of its corpus and the fixtures;
# its exit status is the fuzzer's.
run_target() {
  local target=$1 name=${1#fuzz_}
  local corpus=fuzz/corpus/$name scratch=$work/$name
  mkdir -p "$corpus" "$scratch"
  cp -r "$corpus"/. "$scratch"/
  for file in $(seed_files "$target"); do
    head -c 4096 "$file" > "$scratch/seed-$(basename "$file")"
  done
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$name-" "$scratch" \
    >"$build/$name.log" 2>&1
}

# What reached new code goes back into the kept corpus: the kept inputs and the run's are
# merged into a fresh folder, which keeps the fewest, smallest inputs that reach every edge
# any of them reached (edges only, not hit counts or compared values, so that the corpus
# stays a few hundred kilobytes), and the files libFuzzer named (by their SHA-1) are
# replaced by those. Files named by hand (seeds, findings) always stay.
merge_target() {
  local target=$1 name=${1#fuzz_}
  local corpus=fuzz/corpus/$name fresh=$work/$name.merged
  mkdir -p "$fresh"
  "$build/fuzz/$target" -merge=1 -use_counters=0 -use_value_profile=0 -timeout=10 \
    -rss_limit_mb=2048 "$fresh" "$corpus" "$work/$name" >"$build/$name.merge.log" 2>&1 || return 1
  local file
  for file in "$corpus"/*; do
    if [[ $(basename "$file") =~ ^[0-9a-f]{40}$ ]]; then
      rm -f "$file"
    else
      rm -f "$fresh/$(sha1sum <"$file" | cut -c1-40)"  # already kept under its own name
    fi
  done
  cp "$fresh"/* "$corpus"/ 2>/dev/null || true
}

report() {
  local target=$1 status=$2 name=${1#fuzz_}
  if [ "$status" -eq 0 ]; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log")
    echo "$target: ${runs:-?} inputs in ${seconds}s, no finding"
  else
    echo "$target: FINDING (see $build/$name.log and $findings)"
    tail -n 30 "$build/$name.log"
  fi
}

echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $cores at a time"
declare -A pids=()
status=0
finish_one() {
  local pid target
  wait -n -p pid "${!pids[@]}" && code=0 || code=$?
  target=${pids[$pid]}
  unset "pids[$pid]"
  report "$target" "$code"
  if [ "$code" -ne 0 ]; then
    status=1
  else
    merge_target "$target" || echo "$target: merging the corpus failed (see $build/${target#fuzz_}.merge.log)"
  fi
}
for target in "${targets[@]}"; do
  while [ ${#pids[@]} -ge "$cores" ]; do
    finish_one
  done
  run_target "$target" &
  pids[$!]=$target
done
while [ ${#pids[@]} -gt 0 ]; do
  finish_one
done
exit $status
