#!/usr/bin/env bash
# The time from launching the desktop program on a cartridge (play mode,
# sound on) to its first frame in the window, under a private Xvfb and a
# PulseAudio daemon of its own (a null sink on a private socket), RUNS
# times, with the median; then the same without any sound server (the
# sound is off), and the peak resident size of both. The program is
# build/bench/farsk-first-frame (bench/desktop/first_frame.cpp), which
# starts the front end as `farsk ROM` does and times the first present;
# then a bare Qt window with a menu (build/bench/farsk-qt-floor), the
# floor under them on this machine.
# Usage: bench/desktop/first_frame.sh [BUILD] [ROM] [RUNS]
# FARSK_SOUNDFONT_ROOT (a folder standing for "/" where the SoundFont is
# looked for) times another SoundFont than the machine's.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
rom=$(realpath "${2:-$build/cartridges/farsk_demo.nes}")
runs=${3:-10}
program=$build/bench/farsk-first-frame
[ -x "$program" ] || { echo "no $program: build first (Qt 6 is needed)"; exit 1; }
for tool in pulseaudio Xvfb; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

. "$here/bench/private_daemon.sh"
bench_work farsk-first-frame

start_pulse
. "$here/tools/private_xvfb.sh"
start_xvfb "$work" || { echo "Xvfb did not start"; exit 1; }
pids+=($xvfb_pid)

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
series() {  # LABEL PULSE_SERVER [PROGRAM]
  local i out program=${3:-$program}
  : >"$work/times"
  for ((i = 0; i < runs; i++)); do
    mkdir -p "$work/home/config"
    # The launch time is taken in the shell that then becomes the program.
    out=$(cd "$work/home" && env -u QT_QPA_PLATFORM HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
      XDG_RUNTIME_DIR="$work" PULSE_SERVER="$2" DISPLAY="$display" \
      timeout 20 bash -c 'FARSK_LAUNCHED_NS=$(date +%s%N) exec "$0" "$1"' "$program" "$rom" 2>"$work/err")
    echo "$out" | awk '/first frame/ {print $4}' >>"$work/times"
    last=$out
  done
  printf "%-28s first frame after %s ms (median of %d; %s ms to %s ms)\n" "$1" "$(median <"$work/times")" "$runs" \
    "$(sort -n "$work/times" | head -1)" "$(sort -n "$work/times" | tail -1)"
  echo "$last" | sed 's/^/    last run: /'
  grep -v '^$' "$work/err" | sed 's/^/    /' || true
}
echo "machine: $(nproc) cores, $(uptime | sed 's/.*load average/load average/'); $(basename "$rom")"
series "sound on (PulseAudio):" "unix:$work/native"
series "no sound server:" "unix:$work/nothing"
# The floor under both: a bare Qt window with a menu bar and one paint.
[ -x "$build/bench/farsk-qt-floor" ] && series "bare Qt window:" "unix:$work/nothing" "$build/bench/farsk-qt-floor"
