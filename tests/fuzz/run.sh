#!/usr/bin/env bash
# Builds the fuzz targets with clang++ (libFuzzer, ASan, UBSan) and runs
# each for a bounded time from its committed seed corpus.
#
#   tests/fuzz/run.sh [seconds-per-target]      (default 60)
#
# Needs clang++ and its sanitizer runtimes (Debian: clang, libclang-rt-dev).
# $FUZZ_CMAKE_FLAGS, when set, is passed to the configuring cmake (CI uses
# it to make warnings errors).
# The build goes to build-fuzz/ (or $FUZZ_BUILD_DIR); the corpus grown by a
# run is kept in tests/fuzz/corpus-work/ (or $FUZZ_WORK_DIR; ignored by
# git), so later runs start from it. Prints the executions each target
# reached; exits non-zero on any finding, and names the input that shows
# it with the command that replays it.
set -uo pipefail

seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
work=${FUZZ_WORK_DIR:-$here/corpus-work}
findings=$build/findings

compiler=${FUZZ_CXX:-clang++}
if ! command -v "$compiler" >/dev/null; then
  echo "run.sh: $compiler not found (the fuzz targets need clang's libFuzzer)" >&2
  exit 2
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$compiler" -DRAROVAR_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo ${FUZZ_CMAKE_FLAGS:-} >/dev/null || exit 2
cmake --build "$build" -j"${FUZZ_JOBS:-8}" >/dev/null || { cmake --build "$build" -j1; exit 2; }

# target:largest input. A typed line is at most 126 bytes after the
# selector byte of fuzz_getnum; a batch file and a command line are kept
# small enough for many runs a second.
targets="fuzz_getnum:127 fuzz_delkor:64 fuzz_loop:2048 fuzz_batch:4096 fuzz_args:512 fuzz_inputs:8192 fuzz_terrain:4096 fuzz_maps:1024 fuzz_places:4096"

status=0
summary=""
mkdir -p "$findings"
for entry in $targets; do
  target=${entry%%:*}
  max_len=${entry##*:}
  mkdir -p "$work/$target"
  log=$build/$target.log
  echo "== $target: ${seconds} s"
  options=()
  [ -f "$here/$target.dict" ] && options+=(-dict="$here/$target.dict")
  "$build/$target" -max_total_time="$seconds" -max_len="$max_len" -len_control=10 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" "${options[@]}" \
    "$work/$target" "$here/corpus/$target" >"$log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "FINDING in $target (exit $rc):"
    grep -a -E -A3 '^==== invariant broken|ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' \
      "$log" | head -20
    unit=$(sed -n 's/.*Test unit written to //p' "$log" | tail -1)
    [ -n "$unit" ] && echo "replay: ASAN_OPTIONS=malloc_context_size=30 $build/$target $unit"
    echo "full log: $log"
    summary+="$target: ${execs:-?} executions, FINDING"$'\n'
  else
    summary+="$target: ${execs:-?} executions, nothing found"$'\n'
  fi
done

echo "== summary"
printf '%s' "$summary"
exit $status
