#!/usr/bin/env bash
# The real program as a user meets it, under an X server (in_xvfb.sh): `partivox SONG`
# opens the window and processes the song in it; File > Exit asks about the unsaved
# transcription, No ends the program with exit code 0, and the preferences are written.
# Usage: close_window.sh PARTIVOX SONG
set -u
. "$(cd "$(dirname "$0")" && pwd)/home.sh"
prog=$1
song=$2
home=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  gui_outside_check "$home" >/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- program output:"
  cat "$home/out.txt"
  exit 1
}
gui_fixed_home "$home"
unset QT_QPA_PLATFORM

# Prints the first window whose title matches, waiting up to $2 tenths of a second.
wait_for_window() {
  for _ in $(seq 1 $(($2 * gui_time_factor))); do
    local id
    id=$(xdotool search --name "$1" 2>/dev/null | head -1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

"$prog" "$song" >"$home/out.txt" 2>&1 &
pid=$!
name=$(basename "$song")
window=$(wait_for_window "^${name//./\\.}" 600) || fail "no window titled $name"
for _ in $(seq 1 $((600 * gui_time_factor))); do
  grep -q "^Finished in" "$home/out.txt" && break
  sleep 0.1
done
grep -q "^Finished in" "$home/out.txt" || fail "the song was not processed"
# After processing the score opens in the sheet-music viewer, which takes the focus as it
# comes: the keys for the main window wait for it (a slow build shows it seconds later).
for _ in $(seq 1 $((900 * gui_time_factor))); do
  [ -n "$(xdotool search --onlyvisible --name "^Sheet music$" 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$(xdotool search --onlyvisible --name "^Sheet music$" 2>/dev/null)" ] || fail "the score did not open in the viewer"
gui_nap 0.5

xdotool windowfocus "$window"
gui_nap 0.3
xdotool key alt+f
gui_nap 0.5
xdotool key Up Return  # Exit, the File menu's last entry
box=$(wait_for_window "^Please confirm$" 100) || fail "no question about the unsaved transcription"
xdotool windowfocus "$box"
gui_nap 0.3
xdotool key alt+n

for _ in $(seq 1 $((300 * gui_time_factor))); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the window closed"
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "exit code $code"
# The window's place is among what the program writes at its end.
grep -q "^mainWindowGeometry=" "$home"/data/Partivox/Preferences.ini 2>/dev/null || fail "no preferences written"
why=$(gui_outside_check "$home") || fail "$why"
echo "PASS"
