# Step: measure mode (key 2) selects the first measure, whose time signature the measure panel
# changes from 4/4 to 3/4 with the spin box's down arrow; then a beat found under the pointer
# is dragged to the right, one undo step (the saving step finds that beat, and only it, later
# by the drag's length in the saved project). Key 1 returns to note mode.
step_measures() {
  focus "$MAIN"
  local mark
  mark=$(log_count)
  xdotool key 2
  wait_log "$mark" 20 "Measure Mode" || fail "key 2 did not enter measure mode"
  window_geometry "$MAIN"
  gui_nap 0.5  # the panel fits its measure page

  # The first measure is selected on entering the mode: the panel's time signature is 4/4,
  # and its top's down arrow (at 1280x800, UI scale 1) makes it 3/4.
  mark=$(log_count)
  click_at $(px 162 393)
  wait_log "$mark" 20 "Time signature top changed: value=3 beat=0" ||
    fail "the measure panel did not change the first measure's time signature to 3"
  wait_log "$mark" 20 ": Do/Redo TIME_SIGNATURE_TOP$" || fail "the time signature was not recorded as an edit"

  # A beat under the pointer: right-button presses from the middle of the plots to the right
  # (a press off the beats selects nothing and adds no note) until one grabs a beat.
  local x y found=
  read -r x y < <(at 500 400)
  for _ in $(seq 1 12); do
    press_plots_at "$x" "$y"
    if [[ $PRESS_LINE == *mouse_down_beat=1* ]]; then found=$x; fi
    [ -n "$found" ] && break
    x=$((x + 20))  # within the beats' grab radius of 15 px either side
  done
  [ -n "$found" ] || fail "no beat found under the pointer to the right of the plots' middle"
  mark=$(log_count)
  BEAT_DRAG_PX=30
  drag_at "$found" "$y" $((found + BEAT_DRAG_PX)) "$y"
  # had_actions=1: the move was recorded as one undo step.
  wait_log "$mark" 20 "Plots mouse up: had_mouse_down_beat=1, had_actions=1" || fail "the beat drag was not recorded"
  gui_nap 0.3  # only for the picture
  gui_screenshot 3-measures >/dev/null || fail "no screenshot"

  mark=$(log_count)
  xdotool key 1
  wait_log "$mark" 20 "Note Mode" || fail "key 1 did not return to note mode"
  window_geometry "$MAIN"
}
