#!/usr/bin/env bash
# How close Farsk's music comes to the console's: each cartridge of
# ../shared/roms that has music is rendered for FRAMES frames by the
# Nestopia libretro core (run as a black box through ../shared/tools/sound/
# retro_wav.c) and by farsk-run --wav, with console sound and with the
# plain program's voices, and ../shared/tools/sound/compare.py prints, for
# each, the chroma (pitch classes per second), timbre (third-octave bands
# per second) and onset F-measure (within 50 ms) against the Nestopia
# render.
# Installs what it needs with apt-get: libretro-nestopia, retroarch-dev
# (the libretro header), python3-numpy, python3-scipy.
# Usage: bench/sound/compare.sh [BUILD] [FRAMES]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
frames=${2:-3600}
run=$build/tools/farsk-run
tools=$here/../shared/tools/sound
demos=$here/../shared/roms/demos
carts="smwstomp cmc80s spritecans tutor"
core=/usr/lib/x86_64-linux-gnu/libretro/nestopia_libretro.so

[ -x "$run" ] || { echo "no $run: build first"; exit 1; }
[ -d "$tools" ] && [ -d "$demos" ] || { echo "SKIPPED: ../shared is absent"; exit 77; }

need=()
for p in libretro-nestopia retroarch-dev python3-numpy python3-scipy; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${need[*]}"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi
[ -f "$core" ] || core=$(dpkg -L libretro-nestopia | grep 'nestopia_libretro\.so$' | head -1)

work=$(mktemp -d "${TMPDIR:-/tmp}/farsk-sound-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
gcc -O2 -I/usr/include/libretro-common -o "$work/retro_wav" "$tools/retro_wav.c" -ldl || exit 1

echo "$frames frames per cartridge; reference: the Nestopia core"
for cart in $carts; do
  rom=$demos/$cart.nes
  (cd "$work" && ./retro_wav "$core" "$rom" "$frames" "$work/$cart.ref.wav" >/dev/null) &
  "$run" "$rom" --frames "$frames" --console-sound --wav "$work/$cart.console.wav" >/dev/null &
  "$run" "$rom" --frames "$frames" --wav "$work/$cart.plain.wav" >/dev/null &
  wait

  echo
  echo "== $cart"
  /usr/bin/python3 "$tools/compare.py" "$work/$cart.ref.wav" "$work/$cart.console.wav" \
    "plain=$work/$cart.plain.wav" --seconds $((frames / 60)) | sed 's/^lagref /console/'
done
