#!/usr/bin/env bash
# How soon sound follows the play key: the real program on the demo recording, playing into a
# sound server of the test's own, under an X server (in_xvfb.sh). Space plays; the first sound
# must reach the null sink within 0.2 s of the key: on the first play, on a play at any time
# after a stop (0.2 to 3 s later), on resuming after a pause and on a play from elsewhere.
# Usage: playback_start.sh PARTIVOX DEMO_MAKER OUTPUT_FOLDER
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/steps/open_demo.sh"
. "$here/steps/playback.sh"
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
poll 20 sink_silent || fail "streams still played before the first key: $(sound_streams)"

# onset NAME SOUND_ONSET_ARGS...: the delay to the first sound of the last key of the
# arguments; fails past the limit, saying which play was late or silent.
onset() {
  local name=$1 delay
  shift
  delay=$("$gui_python" "$here/sound_onset.py" 1.5 "$@")
  [ "$delay" != sounding ] || fail "$name: the song still sounded just before the key"
  [ "$delay" != none ] || fail "$name: no sound reached the null sink within 1.5 s of the key"
  echo "$name: first sound $delay s after the key"
  awk -v d="$delay" -v l="$limit" 'BEGIN { exit !(d <= l) }' ||
    fail "$name: the first sound came $delay s after the key, more than $limit s"
}
# log_since_count MARK PATTERN: how many log lines after MARK match.
log_since_count() { log_since "$1" | grep -c -- "$2"; }
has_plays() { [ "$(log_since_count "$1" "Playing section")" -ge "$2" ]; }

focus "$MAIN"
# The first play goes from the view's left, where the window shows the song after processing.
mark=$(log_count)
onset "first play" xdotool key space
poll 20 has_plays "$mark" 1 || fail "first play: Space played nothing"
mark=$(log_count)
xdotool key space
wait_log "$mark" 20 "Play/Stop shortcut" || fail "Space did not stop the song"
# Elsewhere: A makes the song play from its start, where the opening chord sounds at once;
# every play from here on starts there.
mark=$(log_count)
onset "play from the song's start after a stop elsewhere" xdotool key a space
poll 20 has_plays "$mark" 1 || fail "play from the song's start: Space played nothing"
log_since "$mark" | grep -q "Playing section: start=0," || fail "A did not make the song play from its start"

# again_after NAME GAP KEY: KEY (a stop or a pause), then KEY again GAP seconds later, and
# the delay to the first sound after the second. The recording starts only after the first
# KEY: a recording of the sink asks it for a short latency, which would hide the state the
# program leaves the sound server in when it stops.
again_after() {
  local name=$1 gap=$2 key=$3 before lead
  before=$(date +%s.%N)
  xdotool key "$key"
  lead=$(awk -v g="$gap" -v b="$before" -v n="$(date +%s.%N)" 'BEGIN { l = g - (n - b); printf "%.3f", (l < 0.05 ? 0.05 : l) }')
  onset "$name" --lead "$lead" xdotool key "$key"
}

# Space stops the song and, after the gap, plays it again.
for gap in 0.2 0.5 1 1.5 3; do
  mark=$(log_count)
  again_after "play $gap s after a stop" "$gap" space
  poll 20 has_plays "$mark" 1 || fail "play $gap s after a stop: the second Space played nothing"
  [ "$(log_since_count "$mark" "Play/Stop shortcut")" -eq 2 ] ||
    fail "play $gap s after a stop: the two presses of Space did not both reach the play/stop shortcut"
done

# R pauses and, after the gap, resumes where the song was.
for gap in 0.5 1.5; do
  mark=$(log_count)
  again_after "resume $gap s after a pause" "$gap" r
  [ "$(log_since_count "$mark" "Pause button")" -eq 2 ] ||
    fail "resume $gap s after a pause: the two presses of R did not both reach pause and resume"
done

xdotool key space
echo "PASS"
