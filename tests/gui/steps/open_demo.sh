# Step: the program started with the demo recording opens its window, processes the recording
# in it and shows the score; the editor then shows spectrogram, beats and notes.
step_open_demo() {
  open_demo_until_viewer
  wait_log 0 60 "Sheet music ready" || fail "no sheet music"
  gui_nap 1  # the page draws the score once the viewer shows; only for the picture
  gui_screenshot 1-score >/dev/null || fail "no screenshot"
  attempt 3 10 close_viewer viewer_gone || fail "the viewer did not close on Escape"
  wait_log 0 30 "Notes ready" || fail "the notes were not shown"
  window_geometry "$MAIN"
  gui_nap 0.5  # only for the picture
  gui_screenshot 1-editor >/dev/null || fail "no screenshot"
}

# The program started on the demo, the recording processed and the score shown in the viewer.
open_demo_until_viewer() {
  gui_start "$DEMO"
  MAIN=$(wait_window 60 "^demo\.wav") || fail "no window titled demo.wav"
  poll 150 processed_or_ended
  output_has "^Finished in" || fail "the demo recording was not processed"
  fit_to_screen
  # After processing the score opens in the sheet-music viewer.
  wait_window 90 "^Sheet music$" >/dev/null || fail "the score did not open in the viewer"
}

processed_or_ended() { output_has "^Finished in" || program_ended; }

close_viewer() {
  focus "$(find_window "^Sheet music$")"
  xdotool key Escape
}
viewer_gone() { lacks_window "^Sheet music$"; }
