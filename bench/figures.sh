#!/usr/bin/env bash
# Prints Farsk's speed and memory figures in one run:
#   headless frames per second (farsk-run --bench, median of five runs),
#   host instructions per emulated frame: callgrind over --frames 1200 minus
#   the same over --frames 600, divided by 600 (Release build), for the
#   demos below, or for every cartridge in ../shared/roms with
#   FIGURES_ALL=1, and for our demo cartridge and the four workload
#   cartridges (cartridges/brk_chain.s, nop_idle.s, raster_pcm.s,
#   busy_main.s) in both cases,
#   peak resident size of farsk-run over 100,000 frames,
#   the desktop program's frame rate in a real window under Xvfb (the debug
#   window's "Fps" line), and its resident size over a long run.
# Usage: bench/figures.sh [BUILD] [DESKTOP_SECONDS]   (BUILD: build, a Release build)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
desktop_seconds=${2:-15}
run=$build/tools/farsk-run
fps_reader=$build/bench/farsk-desktop-fps
demos=$here/../shared/roms/demos
roms="spritecans nes15 smwstomp scroll 240pee cmc80s"
ours="farsk_demo brk_chain nop_idle raster_pcm busy_main"

[ -x "$run" ] || { echo "no $run: build first (cmake --build build)"; exit 1; }
[ -d "$demos" ] || { echo "SKIPPED: $demos is absent (../shared)"; exit 77; }

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

echo "machine: $(nproc) cores, $(uptime | sed 's/.*load average/load average/')"
echo
echo "== headless: farsk-run ROM --frames 20000 --bench, median of five"
for cart in $(for rom in $roms; do echo "$demos/$rom.nes"; done) $(for c in $ours; do echo "$build/cartridges/$c.nes"; done); do
  m=$(for i in 1 2 3 4 5; do "$run" "$cart" --frames 20000 --bench | awk '/frames per second/ {print $1}'; done | median)
  printf "%-12s %8s frames/s\n" "$(basename "$cart" .nes)" "$m"
done

echo
if command -v valgrind >/dev/null; then
  echo "== host instructions per frame: callgrind, (--frames 1200) - (--frames 600), divided by 600"
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$run" "$1" --frames "$2" 2>&1 |
      awk '/Collected/ {gsub(",", "", $4); print $4}'
  }
  if [ "${FIGURES_ALL:-0}" = 1 ]; then
    carts=$(find "$here/../shared/roms" -name '*.nes' | sort)
  else
    carts=$(for rom in $roms; do echo "$demos/$rom.nes"; done)
  fi
  for cart in $carts $(for c in $ours; do echo "$build/cartridges/$c.nes"; done); do
    short=$(count "$cart" 600)
    long=$(count "$cart" 1200)
    printf "%-22s %8d instructions/frame\n" "$(basename "$cart" .nes)" $(( (long - short) / 600 ))
  done
else
  echo "== host instructions per frame: SKIPPED (valgrind is not installed)"
fi

echo
echo "== peak resident size of farsk-run: --frames 1000 and --frames 100000"
for rom in $roms; do
  small=$(/usr/bin/time -f %M "$run" "$demos/$rom.nes" --frames 1000 2>&1 >/dev/null | tail -1)
  big=$(/usr/bin/time -f %M "$run" "$demos/$rom.nes" --frames 100000 2>&1 >/dev/null | tail -1)
  printf "%-12s %6s kB after 1000 frames, %6s kB after 100000 frames\n" "$rom" "$small" "$big"
done

echo
if [ ! -x "$fps_reader" ]; then
  echo "== desktop: SKIPPED (no $fps_reader: Qt 6 was not found at build time)"
  exit 0
fi
if ! command -v Xvfb >/dev/null; then
  echo "== desktop: SKIPPED (Xvfb is not installed)"
  exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/farsk-figures-XXXXXX")
chmod 700 "$work"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../tools/private_xvfb.sh"
if ! start_xvfb "$work"; then
  echo "== desktop: SKIPPED (Xvfb did not start: $(tail -1 "$work/xvfb.log"))"
  exit 0
fi
echo "== desktop program under Xvfb: the debug window's Fps line, median over ${desktop_seconds} s"
for rom in $roms; do
  line=$(cd "$work" && env -u QT_QPA_PLATFORM DISPLAY=$display HOME="$work" XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work" timeout $((desktop_seconds + 30)) "$fps_reader" "$demos/$rom.nes" "$desktop_seconds" 2>"$work/desktop.log" |
    tail -1)
  printf "%-12s %s\n" "$rom" "${line:-no reading: $(tail -1 "$work/desktop.log")}"
done
