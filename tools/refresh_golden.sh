#!/usr/bin/env bash
# Writes the table of golden pictures, tests/golden/pictures.txt: for every
# cartridge of ../shared/roms and of ours (cartridges/, as built), the
# screenshot and the MIDI file that farsk-run leaves after each of a few
# frame counts, with the same presses for all, as CRC-32 checksums (those
# of POSIX cksum). The GoldenPicture tests check the program against the
# table; after a change that is meant to change a picture or a sound, run
# this and look at `git diff tests/golden/pictures.txt`: each line that
# changed names a cartridge and a frame count.
#
# Usage: tools/refresh_golden.sh [BUILD_FOLDER]   (default: build)
# When ../shared/roms is absent, the table's lines for it are kept as they are.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
run=$build/tools/farsk-run
ours=$build/cartridges
shared=$here/../shared/roms
table=$here/tests/golden/pictures.txt

# The frame counts and the presses: past title screens and menus, and some
# movement (the presses of tools/compare_runs.sh).
frames=(60 150 300 600 900 1200)
presses=(100-105:start 160-163:a 200-203:start 300-600:right 650-700:down 750-800:up+b 900-903:select
         1000-1100:left+a)

[ -x "$run" ] || { echo "no farsk-run at $run: build first (./build.sh test)" >&2; exit 2; }
[ -d "$ours" ] || { echo "no cartridges at $ours: build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/farsk-golden-XXXXXX")
trap 'rm -rf "$work"' EXIT

press_args=()
for p in "${presses[@]}"; do press_args+=(--press "$p"); done

crc() { printf '%08x' "$(cksum <"$1" | cut -d' ' -f1)"; }

# One cartridge: a line per frame count, "NAME FRAMES EXIT PICTURE MIDI";
# each run starts from a fresh copy of the cartridge in a folder of its own,
# so that no battery file of an earlier run is read.
lines_for() {
  local name=$1 rom=$2 n code
  for n in "${frames[@]}"; do
    rm -rf "$work/run" && mkdir "$work/run"
    cp "$rom" "$work/run/cartridge.nes"
    code=0
    "$run" "$work/run/cartridge.nes" --frames "$n" "${press_args[@]}" \
      --screenshot "$work/run/shot.bmp" --midi "$work/run/music.mid" >/dev/null 2>&1 || code=$?
    if [ -f "$work/run/shot.bmp" ] && [ -f "$work/run/music.mid" ]; then
      echo "$name $n $code $(crc "$work/run/shot.bmp") $(crc "$work/run/music.mid")"
    else
      echo "$name $n $code - -"
    fi
  done
}

{
  echo "# Golden pictures: what farsk-run leaves for each cartridge, written by"
  echo "# tools/refresh_golden.sh and checked by the GoldenPicture tests."
  echo "# CARTRIDGE FRAMES EXIT-CODE SCREENSHOT-CRC MIDI-CRC (CRC-32 of POSIX cksum)"
  echo "frames ${frames[*]}"
  echo "presses ${presses[*]}"
  if [ -d "$shared" ]; then
    while IFS= read -r -d '' rom; do
      lines_for "shared/${rom#"$shared"/}" "$rom"
    done < <(find "$shared" -type f -iname '*.nes' -print0 | sort -z)
  elif [ -f "$table" ]; then
    echo "$shared is absent: its cartridges' lines are kept as they were" >&2
    grep '^shared/' "$table" || true
  fi
  for rom in "$ours"/*.nes; do
    lines_for "ours/$(basename "$rom")" "$rom"
  done
} >"$work/table"
mv "$work/table" "$table"
echo "wrote $table ($(grep -c -E '^(shared|ours)/' "$table") lines)"
