# Step: Ctrl+E exports MusicXML, MIDI and PDF through the export dialog, the format chosen in
# its combo box from the keyboard (the file name it offers follows the format): all three
# files exist, the MusicXML validates against the 3.0 schema, the MIDI holds as many notes as
# the project saved before (no edit since), and the PDF's pages are A4 with the MusicXML's
# tempo mark, number and all, in their text.
step_export_scores() {
  export_as 0 sheet_music
  export_as 2 midi
  export_as 1 pdf
  local xml mid pdf
  xml=$(saved_path sheet_music) mid=$(saved_path midi) pdf=$(saved_path pdf)
  [ -s "$xml" ] || fail "no MusicXML at '$xml'"
  [ -s "$mid" ] || fail "no MIDI at '$mid'"
  poll 60 pdf_ready "$pdf" || fail "no readable PDF at '$pdf'"
  cp "$xml" "$mid" "$pdf" "$gui_out/"
  xmllint --noout --nonet --schema "$SCHEMA" "$xml" >"$gui_out/xmllint.txt" 2>&1 ||
    fail "the MusicXML does not validate: $(tail -5 "$gui_out/xmllint.txt")"
  [ "$(head -c 4 "$mid")" = "MThd" ] || fail "the MIDI file has no MIDI header"
  local midi_notes project_notes
  midi_notes=$("$gui_python" -c '
import sys, mido
print(sum(1 for m in mido.MidiFile(sys.argv[1]) if m.type == "note_on" and m.velocity > 0))' "$mid") ||
    fail "the MIDI file could not be read"
  project_notes=$("$PROJECT_FACTS" "$PROJECT" | sed -n 's/^notes //p')
  [ -n "$project_notes" ] && [ "$midi_notes" -eq "$project_notes" ] ||
    fail "the MIDI file holds $midi_notes notes, the project '$project_notes'"
  pdfinfo "$pdf" | grep -q "^Page size:.*(A4)" || fail "the PDF is not A4: $(pdfinfo "$pdf" | grep '^Page size')"
  local tempo
  tempo=$(sed -n 's:.*<per-minute>\([0-9.]*\)</per-minute>.*:\1:p' "$xml" | head -1)
  [ -n "$tempo" ] || fail "the MusicXML has no tempo mark"
  pdftotext -layout "$pdf" "$gui_out/pdf.txt" || fail "pdftotext could not read the PDF"
  grep -Eq "= *$tempo([^0-9.]|$)" "$gui_out/pdf.txt" ||
    fail "the PDF's text lacks the tempo mark '= $tempo': $(head -c 300 "$gui_out/pdf.txt" | tr -s ' \n' '  ')"
}

# export_as INDEX FORMAT: the export dialog with the format at INDEX of its box, then OK.
export_as() {
  local mark
  mark=$(log_count)
  attempt 3 10 press_export export_dialog_shown || fail "Ctrl+E showed no export dialog"
  focus "$(find_window "^Export")"
  # The file name has the focus first, then its Browse button, then the format box.
  xdotool key Tab Tab Home
  local i
  for i in $(seq 1 "$1"); do xdotool key Down; done
  gui_nap 0.3
  gui_screenshot "6-export-$2" >/dev/null
  xdotool key Return
  wait_log "$mark" 60 "Saved: format=$2, filename=" || fail "the export dialog wrote no $2 ($(log_since "$mark" | tail -3 | tr '\n' ' '))"
  poll 20 lacks_window "^Export" || fail "the export dialog stayed open"
}
press_export() {
  focus "$MAIN"
  xdotool key ctrl+e
}
export_dialog_shown() { has_window "^Export"; }
saved_path() { gui_log | sed -n "s/.*Saved: format=$1, filename=//p" | tail -1; }
pdf_ready() { [ -s "$1" ] && pdfinfo "$1" >/dev/null 2>&1; }
