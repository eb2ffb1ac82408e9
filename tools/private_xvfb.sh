# Sourced by scripts that need a private X server. start_xvfb FOLDER starts
# Xvfb on a display that it picks itself (-displayfd), with its log in
# FOLDER, and sets xvfb_pid and display (":N"); it fails when the server
# ends or names no display within ten seconds. The caller stops the server
# (kill "$xvfb_pid").
start_xvfb() {
  local folder=$1 number=""
  : >"$folder/xvfb.display"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$folder/xvfb.display" >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    # The number is written with its newline once the server is ready.
    if [ "$(wc -l <"$folder/xvfb.display")" -ge 1 ]; then
      number=$(head -n 1 "$folder/xvfb.display")
      break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -n "$number" ] || return 1
  display=":$number"
}
