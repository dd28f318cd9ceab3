# Step: closing the window with unsaved changes asks first; Cancel keeps the window and the
# changes. Then File > Exit asks again and No ends the program with exit code 0.
step_close_unsaved() {
  # An edit first where the window holds none unsaved (a project just reopened).
  if title_unmarked; then
    local mark
    mark=$(log_count)
    focus "$MAIN"
    click_at $(at 550 100)
    wait_log "$mark" 20 "Plots mouse up: \(added\|removed\) note" || fail "a click in the plots changed no note"
    poll 20 title_marked || fail "an edit left the title without its '*'"
  fi
  attempt 3 10 exit_from_menu question_shown || fail "no question about the unsaved changes"
  answer_question Escape
  wait_no_window 20 "^Please confirm$" || fail "the question stayed after Cancel"
  gui_nap 0.5
  program_ended && fail "the program ended although Cancel was chosen"
  has_window "^demo" || fail "the window closed after Cancel"
  title_marked || fail "the window lost its unsaved mark after Cancel"

  attempt 3 10 exit_from_menu question_shown || fail "no question about the unsaved changes"
  answer_question alt+n
  poll 30 program_ended || fail "the program did not end after No"
  wait "$gui_pid"
  local code=$?
  gui_pid=
  [ "$code" -eq 0 ] || fail "exit code $code"
  grep -q "^mainWindowGeometry=" "$gui_home"/data/Partivox/Preferences.ini 2>/dev/null || fail "no preferences written"
}

question_shown() { has_window "^Please confirm$"; }

# Answers the unsaved-changes question with the given key.
answer_question() {
  focus "$(find_window "^Please confirm$")"
  xdotool key "$1"
}
