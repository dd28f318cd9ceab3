#!/usr/bin/env bash
# Qt's file choosers write their state (the folders visited, the view) into Qt's own settings
# file, QtProject.conf in the user's settings folder, as they close. With a named pipe, a
# folder or a link to nowhere at its lock, or a lock left by a run that has ended, the real
# program under an X server (in_xvfb.sh) is driven through every chooser a user meets on the
# way to a saved song: Ctrl+O and Escape, Ctrl+O and a song typed in, the open dialog's "..."
# and Escape, OK, then Save As's Browse and Escape. The window answers after each chooser,
# File > Exit ends the program within a few seconds, and what stands at the lock stays as it
# was; the lock of an ended run is taken over and the choosers' state is written.
# Usage: dialog_settings_lock.sh PARTIVOX SONG OUTPUT_FOLDER (screenshots go there)
set -u
PARTIVOX=$1
. "$(cd "$(dirname "$0")" && pwd)/lib.sh"
gui_begin "$3"
song=$gui_home/song.flac
cp "$2" "$song" || fail "no song at $2"
# The score stays out of the way: the viewer would take the focus from the window.
echo "open_sheet_music_after_processing=false" >>"$XDG_DATA_HOME/Partivox/Preferences.ini"
qt_file=$XDG_CONFIG_HOME/QtProject.conf
lock=$qt_file.lock
exit_bound=5

windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
has_windows() { [ "$(windows_named "$1")" -ge "$2" ]; }
lacks_windows() { [ "$(windows_named "$1")" -lt "$2" ]; }
# The newest visible window so named (the one a chooser opened above its dialog).
newest_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1; }

# plant KIND: what stands at Qt's lock before the program starts.
plant() {
  rm -rf "$lock" "$qt_file"
  case $1 in
    pipe) mkfifo "$lock" ;;
    folder) mkdir "$lock" ;;
    dangling) ln -s "$gui_home/nothing-here" "$lock" ;;
    # A process id no running process has, on this machine: Qt takes such a lock over.
    ended) printf '1073741823\npartivox\n%s\n' "$(hostname)" >"$lock" ;;
  esac
}
lock_type() { stat -c %F "$lock" 2>/dev/null || echo none; }

# chooser_closes WHAT TITLE COUNT: a chooser is open (COUNT windows so titled); Escape closes it.
chooser_closes() {
  poll 10 has_windows "$2" "$3" || fail "$1: no chooser opened"
  focus "$(newest_window "$2")"
  xdotool key Escape
  poll 10 lacks_windows "$2" "$3" || fail "$1: the chooser did not close on Escape"
}

press_open() { focus "$MAIN"; xdotool key ctrl+o; }
open_chooser_shown() { has_windows "^Open a file$" 1; }
press_save_as() { focus "$MAIN"; xdotool key ctrl+shift+s; }
save_dialog_shown() { has_windows "^Save as" 1; }

run_case() {
  local kind=$1 mark before dialog window_count start
  echo "case: $kind"
  plant "$kind"
  before=$(lock_type)
  gui_start
  MAIN=$(wait_window 60 "^Partivox") || fail "$kind: no window"
  mark=$(log_count)

  # Ctrl+O, Escape: the chooser closes and writes its state.
  attempt 3 5 press_open open_chooser_shown || fail "$kind: Ctrl+O showed no chooser"
  chooser_closes "$kind, Ctrl+O" "^Open a file$" 1
  # The window answers: Ctrl+O again, the song typed in, and the open dialog comes.
  attempt 3 5 press_open open_chooser_shown ||
    fail "$kind: the window did not answer after the chooser closed"
  focus "$(newest_window "^Open a file$")"
  xdotool type "$song"
  xdotool key Return
  poll 20 has_windows "^Open a file$" 1 || fail "$kind: no open dialog for the song"
  gui_nap 0.5
  dialog=$(newest_window "^Open a file$")
  # The open dialog's "..." opens a chooser above it.
  window_geometry "$dialog"
  click_at $((WIN_X + 25)) $((WIN_Y + 46))
  chooser_closes "$kind, the open dialog's chooser" "^Open a file$" 2
  gui_screenshot "$kind-open-dialog" >/dev/null || fail "no screenshot"
  focus "$dialog"
  xdotool key Return
  wait_log "$mark" 60 "Notes ready" || fail "$kind: the song was not opened after the open dialog's chooser closed"

  # Save As's Browse (after the file name, where the dialog puts the focus), Escape, Escape.
  attempt 3 5 press_save_as save_dialog_shown || fail "$kind: the window did not answer: Save As showed nothing"
  dialog=$(newest_window "^Save as")
  focus "$dialog"
  window_count=$(xdotool search --onlyvisible --name "." 2>/dev/null | wc -l)
  xdotool key Tab space
  poll 10 has_windows "." $((window_count + 1)) || fail "$kind: Browse opened no chooser"
  focus "$(xdotool search --onlyvisible --name "." 2>/dev/null | tail -1)"
  xdotool key Escape
  poll 10 lacks_windows "." $((window_count + 1)) || fail "$kind: Save As's chooser did not close on Escape"
  focus "$dialog"
  xdotool key Escape
  poll 10 lacks_windows "^Save as" 1 || fail "$kind: the window did not answer: Save As stayed"

  # File > Exit, No to keeping the transcription: the program ends within the bound.
  attempt 3 5 exit_from_menu confirm_shown || fail "$kind: Exit asked nothing"
  focus "$(find_window "^Please confirm$")"
  start=$(date +%s.%N)
  xdotool key alt+n
  poll "$exit_bound" program_ended ||
    fail "$kind: the program still ran $exit_bound s after Exit (the lock at $lock is $(lock_type))"
  wait "$gui_pid"
  local code=$?
  gui_pid=
  [ "$code" -eq 0 ] || fail "$kind: exit code $code"
  echo "$kind: ended $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s after Exit"

  if [ "$kind" = ended ]; then
    [ "$(lock_type)" = none ] || fail "$kind: the lock was not let go: $(lock_type)"
    grep -q "^qtVersion=" "$qt_file" 2>/dev/null || fail "$kind: the choosers' state was not written"
  else
    [ "$(lock_type)" = "$before" ] || fail "$kind: the lock became $(lock_type), planted as $before"
    [ ! -e "$qt_file" ] || fail "$kind: the choosers' state was written past the lock"
    log_since "$mark" | grep -q "File dialog settings not saved: their lock is in the way" ||
      fail "$kind: the log does not say the choosers' state was not saved"
  fi
}
confirm_shown() { has_window "^Please confirm$"; }

for kind in pipe folder dangling ended; do run_case "$kind"; done
gui_end
