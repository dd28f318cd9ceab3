# Step: Ctrl+S saves the project through the save dialog (its file name and format are
# offered: the demo's folder, a project file), the title loses its "*", Exit then asks
# nothing, and the project reopened in the window shows no "*". The notes the mouse step left
# above the demo's highest key and the measure step's 3/4 are in the file (read back as MIDI
# by the headless road), and so is the beat the measure step dragged: of the beats the
# demo's own transcription finds, that one alone, later by the drag's length.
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
  check_moved_beat "$1"
}

check_moved_beat() {
  wait "$ORIGINAL_PID" || fail "the demo's headless transcription failed: $(cat "$gui_out/original.txt")"
  "$PROJECT_FACTS" "$1" >"$gui_out/saved-facts.txt" || fail "the saved project could not be read"
  "$PROJECT_FACTS" "$ORIGINAL_PROJECT" >"$gui_out/original-facts.txt" || fail "the demo's project could not be read"
  local verdict
  verdict=$("$gui_python" - "$gui_out/original-facts.txt" "$gui_out/saved-facts.txt" \
    "$(awk -v s="$SECONDS_PER_PX" -v p="$BEAT_DRAG_PX" 'BEGIN { printf "%.6f", s * p }')" <<'PY'
import sys
def facts(path, name):
    for line in open(path):
        if line.split()[:1] == [name]:
            return [float(t) for t in line.split()[1:]]
    return []
def refuse(text):
    print(text)
    sys.exit(1)
before, after, expected = facts(sys.argv[1], "beats"), facts(sys.argv[2], "beats"), float(sys.argv[3])
# A new time signature regroups the beats up to the first downbeat after the song's end:
# the beats within the song stay, those after it may differ.
song = [t for t in before if t <= facts(sys.argv[1], "stop")[0]]
if len(after) < len(song) or not song:
    refuse(f"the demo has {len(song)} beats within the song, the saved project {len(after)} in all")
moved = [(i, b, a) for i, (b, a) in enumerate(zip(song, after)) if abs(a - b) > 0.002]
if len(moved) != 1:
    refuse(f"{len(moved)} beats moved: {moved[:5]}")
i, b, a = moved[0]
if not 0.5 * expected <= a - b <= 1.5 * expected:
    refuse(f"beat {i} moved from {b:.3f} s to {a:.3f} s, the drag was {expected:.3f} s")
print(f"beat {i} moved from {b:.3f} s to {a:.3f} s (the drag: {expected:.3f} s)")
PY
) || fail "the dragged beat in the saved project: $verdict"
  echo "$verdict"
  grep -q "^beat_drags [1-9]" "$gui_out/saved-facts.txt" || fail "the saved project counts no beat drag"
}
