# Step: Ctrl+S saves the project through the save dialog (its file name and format are
# offered: the demo's folder, a project file), the title loses its "*", Exit then asks
# nothing, and the project reopened in the window shows no "*". The notes the mouse step left
# above the demo's highest key and the measure step's 3/4 are in the file (read back as MIDI
# by the headless road).
step_save_reopen() {
  local mark
  mark=$(log_count)
  attempt 3 10 press_save save_dialog_shown || fail "Ctrl+S showed no save dialog"
  attempt 3 10 accept_save_dialog saved_since_mark || fail "the save dialog's OK saved no project"
  PROJECT=$(log_since "$mark" | sed -n 's/.*Saved: format=pvxd, filename=//p' | head -1)
  [ -s "$PROJECT" ] || fail "no project file at '$PROJECT'"
  poll 20 title_unmarked || fail "the title keeps its '*' after saving: $(xdotool getwindowname "$MAIN")"
  gui_screenshot 5-saved >/dev/null || fail "no screenshot"

  attempt 3 10 exit_from_menu program_ended || fail "Exit did not end the saved program"
  wait "$gui_pid"
  local code=$?
  gui_pid=
  [ "$code" -eq 0 ] || fail "exit code $code after Exit"

  check_saved_edits "$PROJECT"

  mark=$(log_count)
  gui_start "$PROJECT"
  MAIN=$(wait_window 60 "^demo") || fail "the project did not open in a window"
  wait_log 0 90 "Notes ready" || fail "the reopened project shows no notes"
  fit_to_screen
  poll 20 title_unmarked || fail "the reopened project's title has a '*': $(xdotool getwindowname "$MAIN")"
  window_geometry "$MAIN"
  gui_screenshot 5-reopened >/dev/null || fail "no screenshot"
}

press_save() {
  focus "$MAIN"
  xdotool key ctrl+s
}
save_dialog_shown() { has_window "^Save as"; }
accept_save_dialog() {
  focus "$(find_window "^Save as")"
  xdotool key Return
}
saved_since_mark() { log_since_has "$mark" "Saved: format=pvxd, filename="; }

# The project's notes above the demo's highest key are the two the mouse step left there, and
# its first measure is in 3/4.
check_saved_edits() {
  local midi=$gui_out/saved-notes.mid
  HOME=$gui_home/headless XDG_DATA_HOME=$gui_home/headless/data XDG_CONFIG_HOME=$gui_home/headless/config \
    "$PARTIVOX" -a "$1" -m "$midi" >"$gui_out/headless.txt" 2>&1 || fail "the saved project could not be read: $(cat "$gui_out/headless.txt")"
  local read_back high signature
  read_back=$("$gui_python" - "$midi" <<'PY'
import sys, mido
messages = list(mido.MidiFile(sys.argv[1]))
keys = sorted({m.note - 21 for m in messages if m.type == "note_on" and m.velocity > 0 and m.note > 79})
signatures = [f"{m.numerator}/{m.denominator}" for m in messages if m.type == "time_signature"]
print(signatures[0] if signatures else "none", " ".join(map(str, keys)))
PY
) || fail "the MIDI written from the project could not be read"
  read -r signature high <<<"$read_back"
  [ "$signature" = "3/4" ] || fail "the saved project's first time signature is $signature, the measure panel made it 3/4"
  local want
  want=$(printf '%s\n' "$EDITED_KEY_ADDED" "$EDITED_KEY_MOVED" | sort -n -u | tr '\n' ' ' | sed 's/ $//')
  [ "$high" = "$want" ] || fail "keys above the demo's in the saved project: '$high', the edits left '$want'"
}
