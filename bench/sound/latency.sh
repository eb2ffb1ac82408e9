#!/usr/bin/env bash
# Play mode's sound delay: the time from a note-on handed to the
# synthesizer, opened as the desktop program opens it in play mode, to its
# first loud sample in a recording of the server's output (parec on the
# monitor of a null sink), on a PulseAudio daemon of its own (a private
# socket). The program is build/bench/farsk-sound-latency
# (bench/sound/latency.cpp): RUNS notes while the stream runs, then a few
# after it has closed. A register write reaches the synthesizer at the end
# of its frame (once a frame, at most 16.7 ms later), which comes on top.
# Usage: bench/sound/latency.sh [BUILD] [RUNS]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-20}
program=$build/bench/farsk-sound-latency
[ -x "$program" ] || { echo "no $program: build first (FluidSynth is needed)"; exit 1; }
for tool in pulseaudio parec; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

. "$here/bench/private_daemon.sh"
bench_work farsk-sound-latency

start_pulse

echo "machine: $(nproc) cores, $(uptime | sed 's/.*load average/load average/')"
export HOME=$work XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work PULSE_SERVER=unix:$work/native
# The recording asks for 5 ms blocks, so that it adds little of its own;
# its first seconds come late, so the program starts once it has settled.
parec --raw --format=s16le --rate=44100 --channels=2 --latency-msec=5 -d farsk_bench.monitor 2>"$work/parec.err" |
  { sleep 3; exec "$program" "$runs"; } &
measuring=$!
# What the server says of the stream's buffering while it runs.
sleep 4
pactl list sink-inputs | grep -i 'latency' | sed 's/^[[:space:]]*/    server: /'
wait "$measuring"
