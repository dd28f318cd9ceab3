# Step: closing the window with unsaved changes asks first; Cancel keeps the window and the
# changes. Then File > Exit asks again and No ends the program with exit code 0.
step_close_unsaved() {
  attempt 3 10 exit_from_menu question_shown || fail "no question about the unsaved changes"
  answer_question Escape
  wait_no_window 20 "^Please confirm$" || fail "the question stayed after Cancel"
  sleep 0.5
  program_ended && fail "the program ended although Cancel was chosen"
  has_window "^demo\.wav\*" || fail "the window closed or lost its unsaved mark after Cancel"

  attempt 3 10 exit_from_menu question_shown || fail "no question about the unsaved changes"
  answer_question alt+n
  poll 30 program_ended || fail "the program did not end after No"
  wait "$gui_pid"
  local code=$?
  gui_pid=
  [ "$code" -eq 0 ] || fail "exit code $code"
  ls "$gui_home"/data/*/Preferences.ini >/dev/null 2>&1 || fail "no preferences written"
}

question_shown() { has_window "^Please confirm$"; }

# Answers the unsaved-changes question with the given key.
answer_question() {
  focus "$(find_window "^Please confirm$")"
  xdotool key "$1"
}

# File > Exit from the keyboard: Exit is the File menu's last entry. A menu still open from a
# try whose keys came too early is closed first.
exit_from_menu() {
  focus "$MAIN"
  xdotool key Escape
  xdotool key alt+f
  sleep 0.5
  xdotool key Up Return
}
