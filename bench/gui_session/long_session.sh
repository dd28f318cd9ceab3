#!/usr/bin/env bash
# The first sound after the play key through a long session in the real window, play after
# play: the demo recording in a folder whose name holds ü and ñ, processed, saved as a project
# and reopened; then ROUNDS rounds (10 unless told) of a tapping run at the first measure,
# a save and two measured plays (Space from the song's start,
# and R resuming after a pause). Both zooms go to their maximum after the second round, the
# playback line is hidden after the fourth and shown after the seventh. Prints one line per
# play: its number, the round, what it was and the delay, then the median of the first and
# of the last ten plays. Under an X server, playing into a sound server of its own:
#   bash tests/gui/in_xvfb.sh 1280x800 bash bench/gui_session/long_session.sh \
#     build/bin/partivox tools/demo/make_demo.sh /tmp/long_session [ROUNDS]
case "${1:-}" in
  ""|-h|--help)
    echo "usage: long_session.sh PARTIVOX MAKE_DEMO_SH OUTPUT_FOLDER [ROUNDS=10]   (under an X server)"
    echo "Prints the delay of the first sound after each play of a long session in the real window."
    exit 0 ;;
esac
gui="$(cd "$(dirname "$0")/../../tests/gui" && pwd)"
. "$gui/lib.sh"
. "$gui/steps/open_demo.sh"
. "$gui/steps/playback.sh"
. "$gui/steps/save_reopen.sh"
PARTIVOX=$1
rounds=${4:-10}
gui_begin "$3"
folder="$gui_home/Lieder für Peña"
bash "$2" "$folder" >/dev/null || fail "the demo recording could not be made"
DEMO=$folder/demo.wav

start_null_sink
open_demo_until_viewer
attempt 3 10 close_viewer viewer_gone || fail "the viewer did not close on Escape"
wait_log 0 30 "Notes ready" || fail "the notes were not shown"
mark=$(log_count)
attempt 3 10 press_save save_dialog_shown || fail "Ctrl+S showed no save dialog"
# The name typed in full: the project lies beside the demo, in the folder with ü and ñ.
save_into_folder() {
  focus "$(find_window "^Save as")"
  xdotool key ctrl+a
  xdotool type "$folder/Sitzung.pvxd"
  xdotool key Return
}
attempt 3 10 save_into_folder saved_since_mark || fail "the save dialog's OK saved no project"
PROJECT=$(log_since "$mark" | sed -n 's/.*Saved: format=pvxd, filename=//p' | head -1)
case "$PROJECT" in *ü*ñ*) ;; *) fail "the project went to '$PROJECT', not beside the demo" ;; esac
attempt 3 10 exit_from_menu program_ended || fail "Exit did not end the saved program"
wait "$gui_pid"
gui_pid=
gui_start "$PROJECT"
MAIN=$(wait_window 60 "^Sitzung") || fail "the project did not open in a window"
wait_log 0 90 "Notes ready" || fail "the reopened project shows no notes"
fit_to_screen
window_geometry "$MAIN"
poll 20 sink_silent || fail "streams still played before the first key: $(sound_streams)"

plays=0
# measure ROUND WHAT KEYS...: the delay from the last of KEYS to the first sound, one line.
measure() {
  local round=$1 what=$2 delay
  shift 2
  delay=$("$gui_python" "$gui/sound_onset.py" 1.5 --lead 0.3 xdotool key "$@")
  plays=$((plays + 1))
  printf 'play %2d round %2d %-22s first sound %s s\n' "$plays" "$round" "$what" "$delay" | tee -a "$gui_out/plays.txt"
  gui_log >"$gui_out/log.txt"
}
stop_song() {
  local mark
  mark=$(log_count)
  xdotool key space
  wait_log "$mark" 20 "Play/Stop shortcut" || fail "Space did not stop the song"
  poll 20 sink_silent || fail "the song still played after Space: $(sound_streams)"
}
plays_of_round() {
  focus "$MAIN"
  measure "$1" "from the start" a space
  sleep 1
  xdotool key r
  sleep 1
  measure "$1" "resume after a pause" r
  sleep 0.5
  stop_song
}
tapping_run() {
  local mark
  focus "$MAIN"
  xdotool key 2
  click_at $(px 102 570)
  focus "$MAIN"
  mark=$(log_count)
  xdotool key Return
  sleep 2.5
  xdotool key Return
  sleep 2.5
  xdotool key Return
  sleep 0.5
  xdotool key space
  wait_log "$mark" 20 ": Do/Redo SET_BEATS$" || fail "round $1: the tapping run was not recorded: $(log_since "$mark" | tail -5)"
  poll 20 sink_silent || fail "the song still played after the run: $(sound_streams)"
}
save_project() {
  local mark
  mark=$(log_count)
  focus "$MAIN"
  xdotool key ctrl+s
  wait_log "$mark" 20 "Saved: format=pvxd, filename=$PROJECT" || fail "round $1: Ctrl+S did not save the project"
}
# A zoom slider's handle dragged to its groove's right end (the panel at UI scale 1).
zoom_to_max() {
  drag_at $(px 100 295) $(px 360 295)
  drag_at $(px 104 322) $(px 360 322)
}
toggle_playback_line() { click_at $(px 156 187); }

plays_of_round 0
for round in $(seq 1 "$rounds"); do
  tapping_run "$round"
  save_project "$round"
  [ "$round" -eq 2 ] && zoom_to_max
  [ "$round" -eq 4 ] && toggle_playback_line
  [ "$round" -eq 7 ] && toggle_playback_line
  plays_of_round "$round"
done
gui_screenshot last >/dev/null
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
echo "median of the first ten plays: $(head -10 "$gui_out/plays.txt" | awk '{ print $(NF - 1) }' | median) s," \
  "of the last ten: $(tail -10 "$gui_out/plays.txt" | awk '{ print $(NF - 1) }' | median) s"
gui_end
