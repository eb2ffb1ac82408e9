# Sourced by the bench scripts that need a sound server of their own.
#   bench_work NAME   makes a private scratch folder in $work, removed at the
#                     end with every process whose PID is added to pids
#   start_pulse       starts a PulseAudio daemon there (a null sink, a socket
#                     at $work/native) and sets daemon to its PID
bench_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
  chmod 700 "$work"
  pids=()
  trap bench_cleanup EXIT
}
bench_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
start_pulse() {
  cat > "$work/farsk.pa" <<PA
load-module module-null-sink sink_name=farsk_bench
load-module module-native-protocol-unix socket=$work/native auth-anonymous=1
PA
  HOME=$work XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work pulseaudio -n -F "$work/farsk.pa" --daemonize=no \
    --exit-idle-time=-1 --use-pid-file=no --log-target=stderr 2>"$work/daemon.err" &
  daemon=$!
  pids+=($daemon)
  for _ in $(seq 100); do [ -S "$work/native" ] && break; sleep 0.1; done
  [ -S "$work/native" ] || { echo "the PulseAudio daemon did not start:"; cat "$work/daemon.err"; exit 1; }
}
