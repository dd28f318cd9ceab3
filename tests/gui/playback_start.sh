#!/usr/bin/env bash
# How soon sound follows the play key: the real program on the demo recording, playing into a
# sound server of the test's own, under an X server (in_xvfb.sh). Space plays; the first sound
# must reach the null sink within 0.2 s of the key: on the first play, on a play at any time
# after a stop (0.2 to 3 s later), on resuming after a pause and on a play from elsewhere.
# Every delay is printed. A busy machine can make one play late: a late case is played once
# more and fails when it is late again, or at once past 1 s.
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
# arguments, printed and set as $measured; fails at once when the song still sounded just
# before the key or nothing sounded.
onset() {
  local name=$1
  shift
  measured=$("$gui_python" "$here/sound_onset.py" 1.5 "$@")
  [ "$measured" != sounding ] || fail "$name: the song still sounded just before the key"
  [ "$measured" != none ] || fail "$name: no sound reached the null sink within 1.5 s of the key"
  echo "$name: first sound $measured s after the key"
}
# prompt NAME CASE...: the case (a function that leaves the song as it found it, then plays
# it and sets $measured) passes when its first sound comes within the limit; a late one is
# played once more (see again_if_late), and any past a second fails at once: the fault this
# guards against made every play sound 0.44 to 1.57 s late.
prompt() {
  local name=$1 case=$2
  shift 2
  again_if_late "$name" "$limit" 1 "$case" "$name" "$@"
}
# log_since_count MARK PATTERN: how many log lines after MARK match.
log_since_count() { log_since "$1" | grep -c -- "$2"; }
has_plays() { [ "$(log_since_count "$1" "Playing section")" -ge "$2" ]; }

# Before the first key, the output the first play resumes is open already: a corked stereo
# stream at the sound server. Checked so, however busy the machine; a late first play is then
# measured again as a play after a stop without losing sight of the output opened at decoding.
parked_stream_open() {
  pactl list sink-inputs 2>/dev/null |
    awk '/Sample Specification:/ { stereo = / 2ch / } /Corked: yes/ && stereo { found = 1 } END { exit !found }'
}
poll 20 parked_stream_open || fail "no output was kept open for the first play: $(sound_streams)"

# play_then_stop NAME KEYS...: KEYS play the song, measured; Space then stops it.
play_then_stop() {
  local name=$1 mark
  shift
  mark=$(log_count)
  onset "$name" xdotool key "$@"
  poll 20 has_plays "$mark" 1 || fail "$name: $* played nothing"
  log_since "$mark" | grep -q "Playing section: start=$play_from" || fail "$name: the song did not play from $play_from"
  mark=$(log_count)
  xdotool key space
  wait_log "$mark" 20 "Play/Stop shortcut" || fail "$name: Space did not stop the song"
  poll 20 sink_silent || fail "$name: the song still played after Space: $(sound_streams)"
}

focus "$MAIN"
# The first play goes from the view's left, where the window shows the song after processing;
# measured again, it plays from there after a stop.
play_from=
prompt "first play" play_then_stop space
# Elsewhere: A makes the song play from its start, where the opening chord sounds at once;
# every play from here on starts there.
play_from="0,"
prompt "play from the song's start after a stop elsewhere" play_then_stop a space
mark=$(log_count)
xdotool key space
poll 20 has_plays "$mark" 1 || fail "Space after the stop played nothing"

# again_after NAME GAP KEY LOG_LINE: KEY (a stop or a pause) while the song plays, then KEY
# again GAP seconds later, and the delay to the first sound after the second; both presses
# must reach the window as LOG_LINE, and the song plays again after them. The recording
# starts only after the first KEY: a recording of the sink asks it for a short latency, which
# would hide the state the program leaves the sound server in when it stops.
again_after() {
  local name=$1 gap=$2 key=$3 line=$4 before lead mark
  mark=$(log_count)
  before=$(date +%s.%N)
  xdotool key "$key"
  lead=$(awk -v g="$gap" -v b="$before" -v n="$(date +%s.%N)" 'BEGIN { l = g - (n - b); printf "%.3f", (l < 0.05 ? 0.05 : l) }')
  onset "$name" --lead "$lead" xdotool key "$key"
  [ "$key" != space ] || poll 20 has_plays "$mark" 1 || fail "$name: the second Space played nothing"
  [ "$(log_since_count "$mark" "$line")" -eq 2 ] ||
    fail "$name: the two presses of $key did not both reach the window ($line)"
}

# Space stops the song and, after the gap, plays it again.
for gap in 0.2 0.5 1 1.5 3; do
  prompt "play $gap s after a stop" again_after "$gap" space "Play/Stop shortcut"
done

# R pauses and, after the gap, resumes where the song was.
for gap in 0.5 1.5; do
  prompt "resume $gap s after a pause" again_after "$gap" r "Pause button"
done

xdotool key space
echo "PASS"
