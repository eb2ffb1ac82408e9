#!/usr/bin/env bash
# Runs every cartridge under a folder through two farsk-run programs with
# the same frames and presses, and compares what they leave: the screenshot
# (BMP) and the MIDI messages (Standard MIDI File), byte for byte. Meant for
# checking that a change leaves the picture and sound of real cartridges as
# they were: build the program before and after the change, and give both.
#
# Usage: tools/compare_runs.sh BEFORE AFTER [ROM_FOLDER] [FRAMES]
#   BEFORE, AFTER  two farsk-run programs
#   ROM_FOLDER     searched for *.nes (default: ../shared/roms beside the project)
#   FRAMES         frames per cartridge (default 1200)
# Prints one line per cartridge ("same", or what differs) and exits 1 when
# any differs, 77 when the ROM folder is absent.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
before=${1:?usage: $0 BEFORE AFTER [ROM_FOLDER] [FRAMES]}
after=${2:?usage: $0 BEFORE AFTER [ROM_FOLDER] [FRAMES]}
roms=${3:-$here/../shared/roms}
frames=${4:-1200}

[ -d "$roms" ] || { echo "SKIPPED: $roms is absent"; exit 77; }
for program in "$before" "$after"; do
  [ -x "$program" ] || { echo "not a program: $program"; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/farsk-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The same presses for every cartridge and both programs: past title
# screens and menus, and some movement.
presses=(--press 100-105:start --press 160-163:a --press 200-203:start
         --press 300-600:right --press 650-700:down --press 750-800:up+b
         --press 900-903:select --press 1000-1100:left+a)

differing=0
count=0
while IFS= read -r -d '' rom; do
  count=$((count + 1))
  name=${rom#"$roms"/}
  for side in before after; do
    program=$before
    [ $side = after ] && program=$after
    "$program" "$rom" --frames "$frames" "${presses[@]}" \
      --screenshot "$work/$side.bmp" --midi "$work/$side.mid" >"$work/$side.out" 2>&1
    echo "exit $?" >>"$work/$side.out"
  done
  what=()
  cmp -s "$work/before.out" "$work/after.out" || what+=("output")
  cmp -s "$work/before.bmp" "$work/after.bmp" || what+=("picture")
  cmp -s "$work/before.mid" "$work/after.mid" || what+=("MIDI")
  if ((${#what[@]})); then
    differing=$((differing + 1))
    echo "$name: DIFFERS in ${what[*]}"
  else
    echo "$name: same"
  fi
  rm -f "$work"/before.* "$work"/after.*
done < <(find "$roms" -type f -iname '*.nes' -print0 | sort -z)

echo "$count cartridges, $frames frames each: $differing differ"
((differing == 0))
