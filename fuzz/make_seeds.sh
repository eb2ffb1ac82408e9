#!/bin/sh
# make_seeds.sh CARTRIDGES SEEDS CORPUS: the fuzz targets' seed corpus, made
# from our own assembled cartridges and the text seeds kept beside this file.
set -eu
carts=$1 seeds=$2 corpus=$3
mkdir -p "$corpus/cartridge" "$corpus/settings" "$corpus/savefiles" "$corpus/wait_loops"
for rom in "$carts"/*.nes; do
  cp "$rom" "$corpus/cartridge/"
done
cp "$seeds"/*.ini "$corpus/settings/"
# State (first byte 0) and battery (first byte 1) files: the cartridge images as
# contents, cut at the lengths where the file's areas begin and end.
rom=$carts/battery.nes
for length in 0 100 8192 32767 32768 40000 65536 98304 98400; do
  for kind in s b; do
    out=$corpus/savefiles/$kind-$length
    if [ "$kind" = s ]; then printf '\000' >"$out"; else printf '\001' >"$out"; fi
    # Repeat the image until it is long enough, then cut it.
    i=0
    while [ $i -lt 5 ]; do cat "$rom"; i=$((i + 1)); done | head -c "$length" >>"$out"
  done
done
# The wait-loop target reads its choices from the input: a few strings of
# them to start from.
for n in 1 2 3 4 5 6 7 8; do
  head -c $((n * 24)) /dev/zero | tr '\000' "$(printf "\\$(printf %03o $((n * 29)))")" >"$corpus/wait_loops/seed-$n"
done
