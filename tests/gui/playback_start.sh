#!/usr/bin/env bash
# How soon sound follows the play key: the real program on the demo recording, playing into a
# sound server of the test's own, under an X server (run by xvfb-run). Space plays; the first
# sound must reach the null sink within 0.2 s of the key, on the first play and again on a
# play after a stop.
# Usage: playback_start.sh PARTIVOX DEMO_MAKER OUTPUT_FOLDER
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/steps/open_demo.sh"
PARTIVOX=$1
gui_begin "$3"
bash "$2" "$gui_home/demo" >/dev/null || fail "the demo recording could not be made"
DEMO=$gui_home/demo/demo.wav
limit=0.2

start_null_sink
open_demo_until_viewer
attempt 3 10 close_viewer viewer_gone || fail "the viewer did not close on Escape"
wait_log 0 30 "Notes ready" || fail "the notes were not shown"
# The keys played by the notes' first drawing have had their streams end.
sleep 1

# play_after_key NAME: Space, then the delay to the first sound; fails past the limit.
play_after_key() {
  local mark delay
  focus "$MAIN"
  mark=$(log_count)
  delay=$("$gui_python" "$here/sound_onset.py" 1.5 xdotool key space)
  wait_log "$mark" 20 "Playing section" || fail "$1: Space played nothing"
  [ "$delay" != none ] || fail "$1: no sound reached the null sink"
  echo "$1: first sound $delay s after the key"
  awk -v d="$delay" -v l="$limit" 'BEGIN { exit !(d <= l) }' || fail "$1: the first sound came $delay s after the key, more than $limit s"
}

play_after_key "first play"
mark=$(log_count)
xdotool key space
wait_log "$mark" 20 "Play/Stop shortcut" || fail "Space did not stop the song"
sleep 1
play_after_key "play after a stop"
xdotool key space
echo "PASS"

