#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for a fixed time.
#   fuzz/run.sh [SECONDS] [WORKERS]
# SECONDS per target (default 30), WORKERS processes per target (default 1).
# The targets run one after the other; the exit code is not 0 when a target
# found a crash or broke a property (the input is kept under
# build-fuzz/fuzz/artifacts/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
workers=${2:-1}
build=build-fuzz
clang=$(command -v clang++ || command -v clang++-14)
clangc=$(command -v clang || command -v clang-14)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_C_COMPILER="$clangc" \
  -DFARSK_FUZZ=ON -DFARSK_TESTS=OFF -DFARSK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

out=$build/fuzz
mkdir -p "$out/artifacts"
status=0
for target in cartridge settings savefiles wait_loops archive; do
  work=$out/work/$target
  mkdir -p "$work"
  extra=()
  case $target in
    settings) extra=(-dict=fuzz/settings.dict) ;;
    savefiles) extra=(-max_len=100000) ;;
  esac
  fork=()
  [ "$workers" -gt 1 ] && fork=(-fork="$workers")
  echo "fuzz_$target: $seconds s"
  if ! "$out/fuzz_$target" "${extra[@]}" "${fork[@]}" -max_total_time="$seconds" \
      -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" \
      "$work" "$out/corpus/$target" >"$out/$target.log" 2>&1; then
    echo "fuzz_$target FAILED, see $out/$target.log" >&2
    tail -40 "$out/$target.log" >&2
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$out/$target.log" | tail -1 || true
done
exit $status
