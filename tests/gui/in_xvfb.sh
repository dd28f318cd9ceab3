#!/usr/bin/env bash
# Runs one gui test under an X server of its own: in_xvfb.sh WIDTHxHEIGHT COMMAND...
# The server takes a free display number itself and says which once it takes connections
# (-displayfd), so two runs that start at the same moment never meet on one display; it lets
# in only clients with this run's cookie, and -noreset keeps it as it is when its last client
# leaves (a reset between the test's short-lived clients would drop the program's windows or
# refuse the next client while it resets).
set -u
screen=$1
shift
dir=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
export XAUTHORITY=$dir/Xauthority
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server reads every cookie of its file, whatever display the entry names.
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie" || { echo "in_xvfb: xauth could not write a cookie"; exit 1; }
Xvfb -displayfd 3 -auth "$XAUTHORITY" -noreset -nolisten tcp -screen 0 "${screen}x24" \
  3>"$dir/display" >"$dir/server.txt" 2>&1 &
server=$!
# The number comes once the server is ready; a busy machine may take a while to start it.
for _ in $(seq 1 600); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
number=$(tr -dc '0-9' <"$dir/display")
if [ -z "$number" ]; then
  echo "in_xvfb: the X server did not start within 60 s: $(tail -3 "$dir/server.txt")"
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
export DISPLAY=:$number
"$@"
