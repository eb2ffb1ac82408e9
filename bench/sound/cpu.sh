#!/usr/bin/env bash
# What the sound path costs: the CPU time that the desktop program in play
# mode and a PulseAudio daemon of its own (a null sink on a private socket)
# use over SECONDS, as a percentage of one core, read from /proc.
#   playing: smwstomp.nes with its music;
#   silent: a cartridge that sounds no note (our probe);
#   paused: smwstomp paused from the Cpu menu (under a private Xvfb);
#   freed: smwstomp after File > Free Rom (under a private Xvfb).
# Usage: bench/sound/cpu.sh [BUILD] [SECONDS] [-- FARSK OPTIONS...]
# SOUND_CPU_CASES="playing silent" runs only those cases; SOUND_CPU_THREADS=1
# also prints the CPU time of each of the program's threads.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
seconds=${2:-10}
shift $(( $# >= 2 ? 2 : $# ))
[ "${1:-}" = "--" ] && shift
extra=("$@")
farsk=$build/src/main/farsk
demos=$here/../shared/roms/demos
[ -x "$farsk" ] || { echo "no $farsk: build first"; exit 1; }
[ -f "$demos/smwstomp.nes" ] || { echo "SKIPPED: $demos is absent (../shared)"; exit 77; }
for tool in pulseaudio Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

. "$here/bench/private_daemon.sh"
bench_work farsk-sound-cpu

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
hz=$(getconf CLK_TCK)

# The daemon.
start_pulse

# The X server.
. "$here/tools/private_xvfb.sh"
start_xvfb "$work" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=$display
pids+=($xvfb_pid)

measure() {  # NAME: prints the two figures over the given seconds
  local a0 b0 a1 b1
  a0=$(ticks "$program"); b0=$(ticks "$daemon")
  if [ -n "${SOUND_CPU_THREADS:-}" ]; then for t in /proc/$program/task/*; do echo "$(basename $t) $(cat $t/comm) $(awk "{print \$14+\$15}" $t/stat)"; done > "$work/t0"; fi
  sleep "$seconds"
  a1=$(ticks "$program"); b1=$(ticks "$daemon")
  if [ -n "${SOUND_CPU_THREADS:-}" ]; then for t in /proc/$program/task/*; do echo "$(basename $t) $(cat $t/comm) $(awk "{print \$14+\$15}" $t/stat)"; done > "$work/t1"; join "$work/t0" "$work/t1" | awk "{if (\$5-\$3 > 0) print \"  thread\", \$2, \$5-\$3, \"ticks\"}"; fi
  awk -v n="$1" -v a=$((a1 - a0)) -v b=$((b1 - b0)) -v hz="$hz" -v s="$seconds" \
    'BEGIN {printf "%-8s farsk %5.1f %%  daemon %5.1f %%  together %5.1f %% of one core\n", n, 100*a/hz/s, 100*b/hz/s, 100*(a+b)/hz/s}'
}

run() {  # CARTRIDGE: starts the program on it
  mkdir -p "$work/home/config"
  cp "$1" "$work/home/"
  HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_RUNTIME_DIR=$work PULSE_SERVER=unix:$work/native \
    DISPLAY=$DISPLAY QT_QPA_PLATFORM=xcb "$farsk" --realtime "${extra[@]}" "$work/home/$(basename "$1")" \
    >"$work/farsk.out" 2>"$work/farsk.err" &
  program=$!
  pids+=($program)
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Farsk$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 3
}
stop() { kill "$program" 2>/dev/null; wait "$program" 2>/dev/null; }
menu() {  # X DOWNS: opens the menu at X and chooses the item DOWNS below its top
  xdotool windowfocus --sync "$window" mousemove --window "$window" "$1" 10 click 1
  sleep 0.5
  local keys=() i
  for ((i = 0; i < $2; i++)); do keys+=(Down); done
  xdotool key "${keys[@]}" Return
  sleep 1
}

echo "machine: $(nproc) cores, $(uptime | sed 's/.*load average/load average/'); farsk ${extra[*]}"
cases=${SOUND_CPU_CASES:-playing paused silent freed}
wants() { [[ " $cases " == *" $1 "* ]]; }
if wants playing || wants paused; then
  run "$demos/smwstomp.nes"
  wants playing && measure playing
  # Measured from three seconds after the command, when the notes' stream
  # has had its two seconds to close.
  wants paused && { menu 45 2; sleep 3; measure paused; }
  stop
fi
wants silent && { run "$build/cartridges/probe.nes"; measure silent; stop; }
wants freed && { run "$demos/smwstomp.nes"; menu 15 2; sleep 3; measure freed; stop; }
grep -v '^$' "$work/farsk.err" || true
