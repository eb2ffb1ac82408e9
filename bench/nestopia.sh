#!/usr/bin/env bash
# Farsk's headless speed against the Nestopia libretro core's: for every
# cartridge of ../shared/roms, our demo and the four workload cartridges,
# one run of each, interleaved (Nestopia and Farsk in turn on the same
# cartridge, the order switched from one cartridge to the next), the same
# number of frames from power-on, no buttons pressed. Prints each side's
# frames per second, the ratio Farsk / Nestopia, and the geometric mean and
# the lowest ratio over all cartridges.
#
#   Farsk:    farsk-run ROM --frames N --bench (the run loop's time)
#   Nestopia: build/bench/retro-fps CORE ROM N (retro_run's time), the core
#             run as a black box, headless, its picture and sound dropped
#
# Usage: bench/nestopia.sh [BUILD] [FRAMES] [RUNS]
#   BUILD   a Release build (default: build)
#   FRAMES  frames of each run (default 10000)
#   RUNS    Farsk's figure is the median of this many runs (default 1); its
#           runs are short, so on a busy machine a single one scatters more
#           than Nestopia's
# Installs the core and the libretro API header (Debian libretro-nestopia,
# retroarch-dev) when they are missing, and builds retro-fps.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
frames=${2:-10000}
runs=${3:-1}
run=$build/tools/farsk-run
fps=$build/bench/retro-fps
packages=(libretro-nestopia retroarch-dev)

[ -x "$run" ] || { echo "no $run: build first (cmake --build build)"; exit 1; }
[ -d "$here/../shared/roms" ] || { echo "SKIPPED: ../shared/roms is absent"; exit 77; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" || exit 1
fi
core=$(dpkg -L libretro-nestopia | grep '/nestopia_libretro\.so$' | head -1)
[ -n "$core" ] && [ -f "$core" ] || { echo "the Nestopia core is not where libretro-nestopia puts it"; exit 1; }
if [ ! -x "$fps" ]; then
  # The header is found when the build is configured again.
  cmake -S "$here" -B "$build" --log-level=ERROR >/dev/null && cmake --build "$build" --target retro-fps >/dev/null ||
    { echo "retro-fps did not build"; exit 1; }
fi

echo "machine: $(nproc) cores, $(uptime | sed 's/.*load average/load average/')"
echo "$frames frames from power-on, interleaved; Farsk: median of $runs run(s), Nestopia: one run"
printf "%-22s %12s %12s %8s\n" cartridge "Farsk fps" "Nestopia fps" ratio
farsk() {
  for ((i = 0; i < runs; ++i)); do "$run" "$1" --frames "$frames" --bench | awk '/frames per second/ {print $1}'; done |
    sort -n | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]}'
}
nestopia() { "$fps" "$core" "$1" "$frames" 2>/dev/null | awk '/frames per second/ {print $1}'; }
n=0
log_sum=0
lowest=""
turn=0
for cart in $(find "$here/../shared/roms" -name '*.nes' | sort) \
  "$build"/cartridges/{farsk_demo,brk_chain,nop_idle,raster_pcm,busy_main}.nes; do
  if ((turn++ % 2 == 0)); then
    ours=$(farsk "$cart")
    theirs=$(nestopia "$cart")
  else
    theirs=$(nestopia "$cart")
    ours=$(farsk "$cart")
  fi
  name=$(basename "$cart" .nes)
  if [ -z "$ours" ] || [ -z "$theirs" ]; then
    printf "%-22s %12s %12s %8s\n" "$name" "${ours:--}" "${theirs:--}" "no run"
    continue
  fi
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.1f", a / b}')
  printf "%-22s %12s %12s %7sx\n" "$name" "$ours" "$theirs" "$ratio"
  log_sum=$(awk -v s="$log_sum" -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.12f", s + log(a / b)}')
  n=$((n + 1))
  lowest=$(awk -v l="$lowest" -v r="$ratio" -v c="$name" 'BEGIN {if (l == "" || r + 0 < substr(l, 1, index(l, " ") - 1) + 0) print r " " c; else print l}')
done
((n > 0)) || exit 1
awk -v s="$log_sum" -v n="$n" 'BEGIN {printf "geometric mean over %d cartridges: %.1fx\n", n, exp(s / n)}'
echo "lowest: ${lowest%% *}x (${lowest#* })"
