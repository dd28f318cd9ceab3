#!/usr/bin/env bash
# Downbeat tapping in the real program on the demo recording, as a musician taps: the song
# just processed in the window and stopped, measure mode, the first measure selected, Tap
# downbeats armed; the first Return starts the song at that measure's downbeat and each
# further Return marks a downbeat where the song is; Space stops and records the run. The
# saved project holds the three tapped downbeats where they were tapped (within 50 ms of
# the song's place at each press, told by the sink's monitor and the press times; one tap of a
# run may lie up to 150 ms off) and the song's later beats as the demo's own transcription has
# them. A second run, armed while the song plays, starts at the measure under the playback line
# and keeps every beat before it; a third, armed while the song is paused and resumed with R,
# starts at the measure under the line at its first tap and keeps every beat before it too.
# A fourth, armed with a beat inside a measure selected, starts at that measure's downbeat
# and saves; a fifth, armed while the song is paused and played again with Space, stays armed
# and starts where its first tap closes a measure.
# Under an X server (in_xvfb.sh), playing into a sound server of the test's own.
# Usage: tapping.sh PARTIVOX DEMO_MAKER OUTPUT_FOLDER PROJECT_FACTS
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
. "$here/steps/open_demo.sh"
. "$here/steps/playback.sh"
. "$here/steps/save_reopen.sh"
. "$here/steps/demo_and_original.sh"
PARTIVOX=$1
PROJECT_FACTS=$4

# Right-button presses on the plots from their middle to the right, 20 px apart (within the
# beats' grab radius of 15 px either side), until one lands on a beat that is not a downbeat;
# the press selects that beat and the release moves nothing. Sets INNER_TIME to its time.
select_inner_beat() {
  local x y
  read -r x y < <(at 500 400)
  for _ in $(seq 1 40); do
    press_plots_at "$x" "$y"
    if [[ $PRESS_LINE == *mouse_down_beat=1* && $PRESS_LINE != *beat_number=1,* ]]; then
      INNER_TIME=$(sed -n 's/.*beat_time=\([0-9.]*\).*/\1/p' <<<"$PRESS_LINE")
      return 0
    fi
    x=$((x + 20))
  done
  fail "no beat inside a measure under the pointer to the right of the plots' middle"
}
taps_logged() { [ "$(grep -c "^Tapped: " "$gui_out/output.txt")" -ge "$1" ]; }
# Waits until $1 taps in all have been logged; $2 names the latest for the failure.
wait_taps() {
  poll 20 taps_logged "$1" || fail "$2 were not taken: $(grep "^Tapped: " "$gui_out/output.txt" | tr '\n' ' ')"
}
# Space stops the song and the stop records the run, named by $1 for the failure; $2 is the
# log's mark from before the run's presses. On a busy machine the song may reach its end first,
# and that stop records the run: Space is then not pressed, or, pressed as the song ended, it
# played the song again, and a second Space stops that play.
stop_run() {
  local mark
  if ! log_since_has "$2" ": Do/Redo SET_BEATS$"; then
    mark=$(log_count)
    xdotool key space
    wait_log "$mark" 20 "Play/Stop shortcut" || fail "Space did not stop the song"
    if log_since_has "$mark" "Playing section"; then
      mark=$(log_count)
      xdotool key space
      wait_log "$mark" 20 "Play/Stop shortcut" || fail "Space did not stop the play it started after the song's end"
    fi
  fi
  wait_log "$2" 20 ": Do/Redo SET_BEATS$" || fail "the stop recorded no $1: $(log_since "$2" | tail -5)"
}
# Ctrl+S saves the project in place, and its facts go to the file $1; $2 says which save it is.
save_again() {
  local mark
  mark=$(log_count)
  focus "$MAIN"
  xdotool key ctrl+s
  wait_log "$mark" 20 "Saved: format=pvxd, filename=$PROJECT" ||
    fail "Ctrl+S did not save the project $2: $(log_since "$mark" | tail -5)"
  "$PROJECT_FACTS" "$PROJECT" >"$1" || fail "the project saved $2 could not be read"
}
# Sets PLAY_START to where the first play logged since the mark $1 started; $2 is the failure.
play_start_since() {
  PLAY_START=$(log_since "$1" | sed -n 's/.*Playing section: start=\([^,]*\),.*/\1/p' | head -1)
  [ -n "$PLAY_START" ] || fail "$2: $(log_since "$1" | tail -5)"
}
gui_begin "$3"
make_demo_and_original "$2"

start_null_sink
open_demo_until_viewer
attempt 3 10 close_viewer viewer_gone || fail "the viewer did not close on Escape"
wait_log 0 30 "Notes ready" || fail "the notes were not shown"
poll 20 sink_silent || fail "streams still played before tapping: $(sound_streams)"
wait "$ORIGINAL_PID" || fail "the demo's headless transcription failed: $(cat "$gui_out/original.txt")"
"$PROJECT_FACTS" "$ORIGINAL_PROJECT" >"$gui_out/original-facts.txt" || fail "the demo's project could not be read"

# Measure mode selects the first measure; the panel's Tap downbeats button (at 1280x800, UI
# scale 1) arms a run there.
focus "$MAIN"
window_geometry "$MAIN"
mark=$(log_count)
xdotool key 2
wait_log "$mark" 20 "Measure Mode" || fail "key 2 did not enter measure mode"
poll 20 output_has "Finished in" || fail "the window never finished processing"
click_at $(px 102 530)
gui_screenshot 1-armed >/dev/null || fail "no screenshot"
focus "$MAIN"

# Return four times, a measure (2.5 s at the demo's 96 beats a minute) apart: the first
# starts the song, the others tap. The monitor's recording tells when the song started.
presses=$gui_out/presses.txt
run_mark=$(log_count)
read -r delay heard < <("$gui_python" "$here/sound_onset.py" 1 --clock bash "$here/tap_keys.sh" "$presses" Return 0 2.5 5 7.5)
[ -n "$heard" ] || fail "the first Return played nothing (was the run armed?)"
echo "the song sounded $delay s after the first Return"
wait_taps 3 "three taps"
gui_screenshot 2-tapped >/dev/null || fail "no screenshot"
stop_run "tapping run" "$run_mark"

mark=$(log_count)
attempt 3 10 press_save save_dialog_shown || fail "Ctrl+S showed no save dialog"
attempt 3 10 accept_save_dialog saved_since_mark || fail "the save dialog's OK saved no project"
PROJECT=$(log_since "$mark" | sed -n 's/.*Saved: format=pvxd, filename=//p' | head -1)
[ -s "$PROJECT" ] || fail "no project file at '$PROJECT'"
"$PROJECT_FACTS" "$PROJECT" >"$gui_out/saved-facts.txt" || fail "the saved project could not be read"

verdict=$(PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" "$gui_python" - "$gui_out/original-facts.txt" "$gui_out/saved-facts.txt" "$presses" "$heard" <<'PY'
import sys
from tap_facts import facts, later_beats_kept, refuse, tap_offsets, tapped
original, saved = sys.argv[1], sys.argv[2]
presses = [float(line) for line in open(sys.argv[3])]
heard = float(sys.argv[4])
start = facts(original, "downbeats")[0]
# The song's place at each tap: the first press started it at the first downbeat, heard at
# `heard` (both on the system clock).
expected = [start + p - heard for p in presses[1:]]
new = [t for t in facts(saved, "downbeats") if t > start + 0.1 and t < expected[-1] + 1.0]
if len(new) != 3:
    refuse(f"{len(new)} downbeats after the first one up to the last tap, not 3: {new}, the taps were at {expected}")
off = tap_offsets(new, expected, "tapped downbeats")
# From the first downbeat after the last tap's measure on, the beats are the song's own.
kept_later = later_beats_kept(original, saved, new[-1])
print(tapped(new, off) + f" from the song's place; {kept_later} later beats unchanged")
PY
) || fail "the tapped project: $verdict"
echo "$verdict"

# A second run, armed while the song plays: Home, Space plays from the start, Tap downbeats
# is clicked at about 5.8 s (in the measure the first run's second tap opened), Return taps
# at about 7.5 and 10 s, Space stops. The run starts at the measure under the playback line:
# every beat before it stays as the first run left it, the two new downbeats lie where the
# song was at the presses, and the beats from the song's next downbeat on stay too.
focus "$MAIN"
mark=$(log_count)
xdotool key Home
move_to $(px 102 530)
presses=$gui_out/presses-playing.txt
run_mark=$(log_count)
read -r delay heard < <("$gui_python" "$here/sound_onset.py" 1 --clock bash "$here/tap_keys.sh" "$presses" Return 0:space 5.8:click 7.5 10)
[ -n "$heard" ] || fail "Space played nothing before the second run"
echo "the song sounded $delay s after Space"
play_start_since "$mark" "Space did not play the song"
wait_taps 5 "the two taps during play"
gui_screenshot 3-tapped-while-playing >/dev/null || fail "no screenshot"
stop_run "run armed during play" "$run_mark"
save_again "$gui_out/saved-playing-facts.txt" again

verdict=$(PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" "$gui_python" - "$gui_out/saved-facts.txt" "$gui_out/saved-playing-facts.txt" "$presses" "$heard" "$PLAY_START" <<'PY'
import sys
from tap_facts import facts, run_from_measure, tapped
first, second = sys.argv[1], sys.argv[2]
presses = [float(line) for line in open(sys.argv[3])]
heard, play_start = float(sys.argv[4]), float(sys.argv[5])
# The song's place at each press: Space (the first) started it at play_start, heard at `heard`.
place = [play_start + p - heard for p in presses]
armed, taps = place[1], place[2:]
measure = max(t for t in facts(first, "downbeats") if t <= armed)
kept, new, off, kept_later = run_from_measure(first, second, measure, taps,
                                             f"the measure armed in ({measure:.3f} s, armed at {armed:.3f} s)",
                                             "downbeats tapped during play")
print(f"armed at {armed:.3f} s: the {kept} beats to {measure:.3f} s kept; " + tapped(new, off)
      + f" from the song's place; {kept_later} later beats unchanged")
PY
) || fail "the run armed during play: $verdict"
echo "$verdict"

# A third run, armed while the song is paused: Home, Space plays from the start, R pauses at
# about 5.3 s (in the measure the first run's second tap opened), Tap downbeats is clicked,
# R resumes, Return taps at the downbeats heard about 7.5 and 10 s into the song, Space stops.
# The first tap closes the measure under the playback line (or, tapped in its first beat, the
# one before): every beat before that measure stays as the second run left it, and each new
# downbeat lies where the sink's monitor heard the song at its press.
focus "$MAIN"
mark=$(log_count)
xdotool key Home
move_to $(px 102 530)
presses=$gui_out/presses-resumed.txt
run_mark=$(log_count)
recording=$gui_out/heard-resumed.npz
"$gui_python" "$here/heard_place.py" record "$recording" bash "$here/tap_keys.sh" "$presses" Return 0:space 5.3:r 6:click 7:r 9.3 11.8 ||
  fail "the sink could not be recorded through the presses of the paused run"
[ "$(log_since "$mark" | grep -c "Pause button")" -eq 2 ] || fail "R did not pause and resume: $(log_since "$mark" | tail -5)"
wait_taps 7 "the two taps after the resume"
gui_screenshot 4-tapped-after-a-resume >/dev/null || fail "no screenshot"
stop_run "run resumed after a pause" "$run_mark"
# Found once the song is stopped: the search takes a while on a busy machine, and the song
# would otherwise play on to its end before Space.
places=$("$gui_python" "$here/heard_place.py" places "$DEMO" "$presses" "$recording") ||
  fail "the song's places at the presses of the paused run were not found: $places"
save_again "$gui_out/saved-resumed-facts.txt" "a third time"

verdict=$(PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" "$gui_python" - "$gui_out/saved-playing-facts.txt" "$gui_out/saved-resumed-facts.txt" $places <<'PY'
import sys
from tap_facts import measure_closed_by, refuse, run_from_measure, tapped
before, after = sys.argv[1], sys.argv[2]
places = sys.argv[3:]
if len(places) != 6 or "none" in places[-2:]:
    refuse(f"the sink was silent at a tap: the song's places at the presses were {places}")
taps = [float(p) for p in places[-2:]]
measure = measure_closed_by(before, taps[0])
kept, new, off, kept_later = run_from_measure(before, after, measure, taps,
                                             f"the measure the first tap closed ({measure:.3f} s)",
                                             "downbeats tapped after a resume")
print(f"paused, armed and resumed: the {kept} beats to {measure:.3f} s kept; " + tapped(new, off)
      + f" from the song as heard; {kept_later} later beats unchanged")
PY
) || fail "the run resumed after a pause: $verdict"
echo "$verdict"

# A fourth run from a beat inside a measure, armed while the song is stopped: a beat of the
# view that is not a downbeat selected, Tap downbeats clicked; the first Return plays the song
# from the downbeat of that beat's measure and two more tap, Space stops. The run starts at
# that downbeat: every beat before it stays, each new downbeat lies where the sink's monitor
# heard the song at its press, and the project saves (its measures count as the file requires).
focus "$MAIN"
select_inner_beat
inner=$INNER_TIME
# The presses sound the notes under the pointer: the first sound after Return must be the song.
poll 20 sink_silent || fail "streams still played after the presses on the plots: $(sound_streams)"
click_at $(px 102 530)
focus "$MAIN"
presses=$gui_out/presses-inner.txt
run_mark=$(log_count)
recording=$gui_out/heard-inner.npz
"$gui_python" "$here/heard_place.py" record "$recording" bash "$here/tap_keys.sh" "$presses" Return 0 2.5 5 ||
  fail "the sink could not be recorded through the presses of the run from inside a measure"
wait_taps 9 "the two taps from inside a measure"
gui_screenshot 5-tapped-from-inside-a-measure >/dev/null || fail "no screenshot"
stop_run "run from inside a measure" "$run_mark"
places=$("$gui_python" "$here/heard_place.py" places "$DEMO" "$presses" "$recording") ||
  fail "the song's places at the presses of the run from inside a measure were not found: $places"
save_again "$gui_out/saved-inner-facts.txt" "a fourth time"

verdict=$(PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" "$gui_python" - "$gui_out/saved-resumed-facts.txt" "$gui_out/saved-inner-facts.txt" "$inner" $places <<'PY'
import sys
from tap_facts import facts, refuse, run_from_measure, tapped
before, after = sys.argv[1], sys.argv[2]
inner = float(sys.argv[3])
places = sys.argv[4:]
if len(places) != 3 or "none" in places[-2:]:
    refuse(f"the sink was silent at a tap (was the run armed?): the song's places at the presses were {places}")
measure = max(t for t in facts(before, "downbeats") if t <= inner + 0.001)
if measure > inner - 0.01:
    refuse(f"the beat selected at {inner:.3f} s is a downbeat")
taps = [float(p) for p in places[-2:]]
kept, new, off, kept_later = run_from_measure(before, after, measure, taps,
                                             f"the selected beat's measure ({measure:.3f} s, the beat at {inner:.3f} s)",
                                             "downbeats tapped from inside a measure")
print(f"from the beat at {inner:.3f} s: the {kept} beats to {measure:.3f} s kept; " + tapped(new, off)
      + f" from the song as heard; {kept_later} later beats unchanged")
PY
) || fail "the run from inside a measure: $verdict"
echo "$verdict"

# A fifth run, armed while the song is paused and played again with Space: Home, Space plays
# from the start, R pauses at about 5.3 s, a beat inside a measure of the view is selected,
# Tap downbeats is clicked, Space plays the view again (from about 2 s, where the view went
# as the line passed its edge), Return taps at about 7.5 and 10 s into the song, Space stops. The play that replaces the paused output keeps the run armed. Its
# first tap closes the run's first measure when the play started at the run's start (or after
# the beat before it), else it starts the run at the measure it closes, as after R.
focus "$MAIN"
mark=$(log_count)
xdotool key Home
xdotool key space
# The song's own time, which a slower build does not stretch.
sleep 5.3
xdotool key r
wait_log "$mark" 20 "Pause button" || fail "R did not pause the song: $(log_since "$mark" | tail -5)"
select_inner_beat
inner=$INNER_TIME
poll 20 sink_silent || fail "streams still played after the presses on the plots: $(sound_streams)"
mark=$(log_count)
move_to $(px 102 530)
presses=$gui_out/presses-space.txt
run_mark=$(log_count)
recording=$gui_out/heard-space.npz
"$gui_python" "$here/heard_place.py" record "$recording" bash "$here/tap_keys.sh" "$presses" Return 0:click 1:space 6.3 8.8 ||
  fail "the sink could not be recorded through the presses of the run played again with Space"
play_start_since "$mark" "Space did not play the paused song"
wait_taps 11 "the two taps after Space"
gui_screenshot 6-tapped-after-space >/dev/null || fail "no screenshot"
stop_run "run played again with Space" "$run_mark"
places=$("$gui_python" "$here/heard_place.py" places "$DEMO" "$presses" "$recording") ||
  fail "the song's places at the presses of the run played again with Space were not found: $places"
save_again "$gui_out/saved-space-facts.txt" "a fifth time"

verdict=$(PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" "$gui_python" - "$gui_out/saved-inner-facts.txt" "$gui_out/saved-space-facts.txt" "$inner" "$PLAY_START" $places <<'PY'
import sys
from tap_facts import facts, measure_closed_by, refuse, run_from_measure, tapped
before, after = sys.argv[1], sys.argv[2]
inner, play_start = float(sys.argv[3]), float(sys.argv[4])
places = sys.argv[5:]
if len(places) != 4 or "none" in places[-2:]:
    refuse(f"the sink was silent at a tap: the song's places at the presses were {places}")
taps = [float(p) for p in places[-2:]]
start = max(t for t in facts(before, "downbeats") if t <= inner + 0.001)
earlier = [t for t in facts(before, "beats") if t < start - 0.001]
from_start = (not earlier or play_start > earlier[-1]) and play_start <= start + 0.001
measure = start if from_start else measure_closed_by(before, taps[0])
how = "from the run's start" if from_start else "from elsewhere"
kept, new, off, kept_later = run_from_measure(before, after, measure, taps,
                                             f"the run's first measure ({measure:.3f} s, played {how} at {play_start:.3f} s)",
                                             "downbeats tapped after Space")
print(f"paused, armed and played again with Space {how} ({play_start:.3f} s): the {kept} beats to {measure:.3f} s kept; "
      + tapped(new, off) + f" from the song as heard; {kept_later} later beats unchanged")
PY
) || fail "the run played again with Space: $verdict"
echo "$verdict"
gui_end
