#!/usr/bin/env bash
# Farsk's set-up on a Debian machine: installs the packages that are missing,
# builds, and then starts the program (run), runs the tests (test) or runs
# the tests in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (sanitize).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  g++ cmake make pkg-config            # compiler and build
  libgtest-dev libbenchmark-dev        # tests and benchmarks
  cc65                                 # ca65/ld65 for our cartridges
  qt6-base-dev libxcb-xkb-dev          # the desktop front end; held keys under X
  fonts-liberation2                    # a sans face whose widths fit the dialogs
  libsdl2-dev                          # gamepads (SDL2 game controllers)
  libfluidsynth-dev timgm6mb-soundfont # the synthesizer and its SoundFont
  libarchive-dev zlib1g-dev            # zipped cartridges; PNG screenshots
  xdg-user-dirs                        # xdg-user-dir: where the pictures folder is
  libx11-dev xvfb xauth xdotool x11-utils imagemagick  # the desktop smoke test
  openbox ffmpeg                       # play mode's window tests: a window manager, x11grab
  pulseaudio pulseaudio-utils          # the desktop sound test (its own daemon)
  clang libclang-rt-14-dev             # the fuzz targets (fuzz/run.sh)
  valgrind time                        # bench/figures.sh
  util-linux                           # setpriv: tests that run a part as an ordinary user
)

install_missing() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  # The configuration's own summary, warnings and errors; not every check
  # CMake makes on the way.
  cmake -S . -B "$dir" --log-level=NOTICE "$@"
  cmake --build "$dir" -j "$(jobs)"
}

case "${1:-}" in
  run)
    install_missing
    build build -DCMAKE_BUILD_TYPE=Release
    shift
    if [ -x build/src/main/farsk ] && [ -n "${DISPLAY:-}" ]; then
      # Our demo cartridge in play mode, unless something else is asked for.
      (($#)) || set -- build/cartridges/farsk_demo.nes
      exec build/src/main/farsk "$@"
    fi
    # No display: our demo cartridge runs headless instead.
    echo "No display: running the demo cartridge headless for 600 frames"
    build/tools/farsk-run build/cartridges/farsk_demo.nes --frames 600 \
      --screenshot build/farsk_demo.bmp --midi build/farsk_demo.mid "$@"
    echo "Wrote its last picture to build/farsk_demo.bmp and its music to build/farsk_demo.mid"
    ;;
  test)
    install_missing
    build build -DCMAKE_BUILD_TYPE=Release
    ctest --test-dir build -j "$(jobs)" --output-on-failure
    ;;
  sanitize)
    install_missing
    build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DFARSK_SANITIZE=ON -DFARSK_BENCH=OFF
    # A sanitizer report ends a program with code 66: the desktop program's
    # own exit code is 1, the sanitizers' default. Leaks are reported too,
    # but for those of the system libraries in tests/lsan.supp.
    ASAN_OPTIONS=detect_leaks=1:exitcode=66 LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
      UBSAN_OPTIONS=print_stacktrace=1:exitcode=66 \
      ctest --test-dir build-sanitize -j "$(jobs)" --output-on-failure
    ;;
  *)
    echo "usage: $0 run|test|sanitize" >&2
    exit 2
    ;;
esac
