# Step: notes edited with the mouse in the register above the demo's highest note, where the
# recording leaves the plots empty: a click adds a note at the key and time under the
# pointer, a click on a note's first grid step removes it, a press-drag to the right draws a
# longer note and a drag of a note's body moves it. Each edit is checked by the editor's own
# log line, which names the key and the time it acted on.
step_edit_notes() {
  focus "$MAIN"
  local mark key_a time_a key_b time_b
  # The first view shows the keys the demo's notes use; the empty register above them is
  # reached by scrolling up with the wheel, to the top of the keyboard.
  move_to $(at 550 400)
  gui_nap 0.1
  xdotool click --repeat 20 --delay 20 4
  gui_nap 0.3
  # A note added with a click.
  click_adds_note $(at 550 100) "a click in the plots added no note"
  key_a=$ADDED_KEY time_a=$ADDED_TIME
  # High in the plots is high on the keyboard: above the demo's G5 (key 58).
  [ "${key_a:-0}" -gt 58 ] || fail "the note was added at key '$key_a', not high up"
  EDITED_KEY_ADDED=$key_a

  # Another note, later and lower, then removed with a click on its start.
  click_adds_note $(at 850 160) "the second click added no note"
  key_b=$ADDED_KEY time_b=$ADDED_TIME
  [ "$key_b" -lt "$key_a" ] || fail "a lower click gave key $key_b, the first $key_a"
  awk -v a="$time_a" -v b="$time_b" 'BEGIN { exit !(b > a) }' || fail "a later click gave time $time_b, the first $time_a"
  # The plots' time scale, from two clicks 300 thousandths of the window's width apart.
  SECONDS_PER_PX=$(awk -v a="$time_a" -v b="$time_b" -v w="$WIN_W" 'BEGIN { printf "%.6f", (b - a) / (w * 300 / 1000) }')
  # Apart from the first by more than a double-click's interval.
  gui_nap 0.8
  mark=$(log_count)
  click_at $(at 850 160)
  wait_log "$mark" 20 "Plots mouse up: removed note, key_idx=$key_b, time=$time_b" ||
    fail "a click on the note's start did not remove it"

  # A third note drawn by dragging to the right, then moved by its body.
  mark=$(log_count)
  drag_at $(at 600 250) $(at 720 250)
  wait_log "$mark" 20 "Plots mouse up: click + drag added note" || fail "a drag to the right drew no note"
  EDITED_KEY_MOVED=$(log_since "$mark" | sed -n 's/.*click + drag added note: \([0-9]*\).*/\1/p' | head -1)
  mark=$(log_count)
  drag_at $(at 660 250) $(at 760 250)
  wait_log "$mark" 20 "mouse_down_for_move_=1" || fail "the press on the drawn note did not grab it"
  wait_log "$mark" 20 "Plots mouse up: had_mouse_down_beat=0, had_actions=1" ||
    fail "moving the note was not recorded as an edit"

  # Undo twice (the move, then the drawn note) and redo once: the drawn note is back where it
  # was drawn. The move kept its key, so the saved keys are the same either way.
  mark=$(log_count)
  xdotool key ctrl+z
  wait_log "$mark" 20 ": Undo MOVE_OR_CLONE_NOTES" || fail "Ctrl+Z did not undo the move"
  mark=$(log_count)
  xdotool key ctrl+z
  wait_log "$mark" 20 ": Undo [A-Z_]*$" || fail "a second Ctrl+Z did not undo the drawn note"
  mark=$(log_count)
  xdotool key ctrl+y
  wait_log "$mark" 20 ": Do/Redo [A-Z_]*$" || fail "Ctrl+Y did not redo the drawn note"
  gui_nap 0.3  # only for the picture
  gui_screenshot 2-edited >/dev/null || fail "no screenshot"
}

# click_adds_note X Y FAILURE: a click there must add a note; its key and time, as the
# editor's log line names them, go to ADDED_KEY and ADDED_TIME.
click_adds_note() {
  local mark line
  mark=$(log_count)
  click_at "$1" "$2"
  wait_log "$mark" 20 "Plots mouse up: added note" || fail "$3"
  line=$(log_since "$mark" | grep "added note" | head -1)
  ADDED_KEY=$(sed -n 's/.*key_idx=\([0-9]*\).*/\1/p' <<<"$line")
  ADDED_TIME=$(sed -n 's/.*time=\([0-9.]*\).*/\1/p' <<<"$line")
}
