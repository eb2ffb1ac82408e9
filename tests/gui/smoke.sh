#!/usr/bin/env bash
# The desktop program in a real X window under Xvfb: it starts, its window
# "Farsk" appears, F5 writes a screenshot into the snapshot folder beside the
# program, and the close box ends it with exit code 1 after it has written
# its settings file.
# Usage: smoke.sh FARSK XCLOSE
set -u
farsk=$1
xclose=$2
. "$(dirname "$0")/../../tools/private_xvfb.sh"

if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: Xvfb is not installed (Debian package xvfb)"
  exit 77
fi
for tool in xdotool; do
  command -v $tool >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/farsk-smoke-XXXXXX")
xvfb_pid=""
farsk_pid=""
cleanup() {
  [ -n "$farsk_pid" ] && kill "$farsk_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=$display
export XDG_CONFIG_HOME="$work/config" HOME="$work" XDG_RUNTIME_DIR="$work"
# A session bus where none answers, as in the desktop tests: without one,
# the gamepad layer's bus library may start a bus of its own for the test
# and wait for it before the window is shown.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
unset QT_QPA_PLATFORM
mkdir -p "$XDG_CONFIG_HOME"
cd "$work"

snapshots="$(dirname "$(readlink -f "$farsk")")/snapshots"
shots_before=$(ls "$snapshots"/_ss*.bmp 2>/dev/null | wc -l)

"$farsk" >"$work/farsk.log" 2>&1 &
farsk_pid=$!

window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Farsk$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  kill -0 "$farsk_pid" 2>/dev/null || fail "the program ended at start: $(cat "$work/farsk.log")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled Farsk appeared"
echo "window $window: $(xdotool getwindowname "$window")"

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key F5
shot=""
for _ in $(seq 50); do
  shots_after=$(ls "$snapshots"/_ss*.bmp 2>/dev/null | wc -l)
  if [ "$shots_after" -gt "$shots_before" ]; then
    shot=$(ls -t "$snapshots"/_ss*.bmp | head -1)
    break
  fi
  sleep 0.1
done
[ -n "$shot" ] || fail "F5 wrote no screenshot into $snapshots"
size=$(stat -c %s "$shot")
rm -f "$shot"
[ "$size" -eq 77878 ] || fail "the screenshot has $size bytes, not 77878"
echo "screenshot written ($size bytes)"

"$xclose" "$window" || fail "could not ask the window to close"
for _ in $(seq 100); do
  kill -0 "$farsk_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$farsk_pid" 2>/dev/null && fail "the program did not end after its window was closed"
wait "$farsk_pid"
code=$?
farsk_pid=""
[ "$code" -eq 1 ] || fail "exit code $code, not 1"
settings=$(find "$work" -name Farsk.ini | head -1)
[ -n "$settings" ] || fail "no settings file Farsk.ini written"
grep -q '^Left=90' "$settings" || fail "the settings file lacks the main window's place: $(cat "$settings")"
echo "closed with exit code 1; settings written to ${settings#$work/}"
echo "PASSED"
