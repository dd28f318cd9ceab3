# Shared by the gui tests: each runs the real program in a home folder of its own under an X
# server (in_xvfb.sh), finds its windows by title, drives them with xdotool and waits for what
# it expects by polling the program's output, its log and its windows, with generous limits
# for a loaded machine. Source it, then call gui_begin.
set -u

here_gui="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here_gui/home.sh"
# Debian's own Python: a user's version manager in front of it would slow every log read.
gui_python=/usr/bin/python3
[ -x "$gui_python" ] || gui_python=python3
gui_pid=
gui_sound_pid=
gui_home=
gui_out=

# gui_begin OUTPUT_FOLDER: a fresh home with fixed preferences, the output folder emptied,
# cleanup on exit.
gui_begin() {
  gui_out=$1
  rm -rf "$gui_out"
  mkdir -p "$gui_out"
  gui_home=$(mktemp -d)
  gui_fixed_home "$gui_home"
  export XDG_RUNTIME_DIR=$gui_home/runtime
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # A temporary folder of the test's own: what the program leaves there is seen, and goes.
  export TMPDIR=$gui_home/tmp
  mkdir -p "$TMPDIR"
  unset QT_QPA_PLATFORM PULSE_SERVER
  trap gui_cleanup EXIT
}

gui_cleanup() {
  gui_stop_program
  gui_stop_sound
  [ -n "$gui_home" ] && gui_outside_check "$gui_home" >/dev/null
  [ -n "$gui_home" ] && rm -rf "$gui_home"
}
gui_stop_sound() {
  [ -n "$gui_sound_pid" ] && kill "$gui_sound_pid" 2>/dev/null && wait "$gui_sound_pid" 2>/dev/null
  gui_sound_pid=
}

# gui_end: the program and the sound server ended; nothing started from the test's home
# still runs, nothing went to an outside program and the program's temporary folders are
# gone. Then PASS.
gui_end() {
  gui_stop_program
  gui_stop_sound
  local why left
  why=$(gui_outside_check "$gui_home") || fail "$why"
  left=$(cd "$TMPDIR" && ls -d Partivox-* 2>/dev/null)
  [ -z "$left" ] || fail "left in the temporary folder: $left"
  echo "PASS"
}

# A sound server of the test's own (in its private runtime folder) whose only output is a
# null sink named "null": the program plays into it as into a sound card, and its monitor can
# be recorded. Start it before the program, which picks its output device when it starts.
# A machine where no sound server can run fails the test: the playback step cannot be checked.
start_null_sink() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    --load="module-null-sink sink_name=null" --load=module-native-protocol-unix \
    >"$gui_out/sound-server.txt" 2>&1 &
  gui_sound_pid=$!
  poll 20 sound_server_ready_or_ended
  null_sink_ready || fail "no sound server could start here: $(tail -3 "$gui_out/sound-server.txt")"
}
sound_server_ready_or_ended() { null_sink_ready || ! kill -0 "$gui_sound_pid" 2>/dev/null; }
null_sink_ready() { pactl list short sinks 2>/dev/null | grep -q "^[0-9]*[[:space:]]null[[:space:]]"; }
# Streams playing into the sound server, one line each.
sound_streams() { pactl list short sink-inputs 2>/dev/null; }

# Ends the program if it still runs: politely first, then for good.
gui_stop_program() {
  [ -n "$gui_pid" ] || return 0
  kill "$gui_pid" 2>/dev/null
  for _ in $(seq 1 $((50 * gui_time_factor))); do
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$gui_pid" 2>/dev/null
  wait "$gui_pid" 2>/dev/null
  gui_pid=
}

fail() {
  echo "FAIL: $*"
  gui_screenshot failure >/dev/null 2>&1
  echo "--- program output:"
  cat "$gui_out/output.txt" 2>/dev/null
  echo "--- last log lines:"
  gui_log | tail -40
  exit 1
}

# gui_start ARGS...: starts the program with its output in the output folder.
gui_start() {
  "$PARTIVOX" "$@" >"$gui_out/output.txt" 2>&1 &
  gui_pid=$!
}

# The program's log, decoded, one plain line each.
gui_log() {
  local file
  file=$(ls "$gui_home"/data/*/.temp_crash_log.dat 2>/dev/null | head -1)
  [ -n "$file" ] && "$gui_python" "$here_gui/read_log.py" "$file"
}

# poll SECONDS COMMAND...: true once the command succeeds, checked ten times a second.
poll() {
  local tenths=$(($1 * 10 * gui_time_factor))
  shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# attempt TIMES SECONDS ACTION CHECK: runs ACTION (a function) until CHECK (a function)
# holds, waiting SECONDS after each try. Key presses can land before a menu or a window is
# ready to take them; a repeated try is harmless where the check says nothing happened.
attempt() {
  local i
  for i in $(seq 1 "$1"); do
    "$3"
    poll "$2" "$4" && return 0
  done
  return 1
}

# again_if_late NAME LIMIT CEILING MEASURE...: MEASURE (a function and its arguments) takes one
# sample of a case, prints it and sets $measured to its figure. A figure within LIMIT (as a
# magnitude, so a signed error counts either way) passes; one past CEILING fails at once; one
# in between is measured once more, and the case fails when that sample is past LIMIT too.
# A loaded machine can make one sample late for no fault; a fault makes every sample late.
measured=
again_if_late() {
  local name=$1 limit=$2 ceiling=$3 try first=
  shift 3
  for try in 1 2; do
    measured=
    "$@"
    awk -v m="$measured" 'BEGIN { exit !(m ~ /^-?[0-9]+(\.[0-9]+)?$/) }' ||
      fail "$name: '$measured' is no figure"
    within "$measured" "$limit" && return 0
    within "$measured" "$ceiling" || fail "$name: $measured, past $ceiling"
    [ "$try" -eq 2 ] && fail "$name: past $limit twice: $first, then $measured"
    first=$measured
    echo "$name: $measured is past $limit, measured again"
  done
}
# within FIGURE BOUND: the figure's magnitude is at most the bound.
within() { awk -v m="$1" -v b="$2" 'BEGIN { if (m < 0) m = -m; exit !(m <= b) }'; }

# Lines of the log since line $1 (a count taken before an action).
log_since() { gui_log | tail -n +"$(($1 + 1))"; }
log_count() { gui_log | wc -l; }
log_since_has() { log_since "$1" | grep -q -- "$2"; }
# wait_log MARK SECONDS PATTERN: waits for a log line after MARK matching the pattern.
wait_log() { poll "$2" log_since_has "$1" "$3"; }
output_has() { grep -q -- "$1" "$gui_out/output.txt"; }
program_ended() { ! kill -0 "$gui_pid" 2>/dev/null; }

# wait_window SECONDS TITLE_REGEX: prints the id of the first visible window so titled.
find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_window() { [ -n "$(find_window "$1")" ]; }
# A program that ended (it could not start, or crashed) ends the wait at once.
window_or_ended() { has_window "$1" || program_ended; }
wait_window() {
  poll "$1" window_or_ended "$2"
  has_window "$2" || return 1
  find_window "$2"
}
# wait_no_window SECONDS TITLE_REGEX
lacks_window() { ! has_window "$1"; }
wait_no_window() { poll "$1" lacks_window "$2"; }

# gui_screenshot NAME: the whole screen as NAME.png in the output folder.
gui_screenshot() {
  local size
  size=$(xdotool getdisplaygeometry | tr ' ' x)
  ffmpeg -loglevel error -y -f x11grab -video_size "$size" -i "$DISPLAY" -frames:v 1 "$gui_out/$1.png" </dev/null
  [ -s "$gui_out/$1.png" ] && echo "$gui_out/$1.png"
}

# Window geometry as WIN_X WIN_Y WIN_W WIN_H.
window_geometry() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  WIN_X=$X WIN_Y=$Y WIN_W=$WIDTH WIN_H=$HEIGHT
}

# A point of the main window by fractions of its size (integers in thousandths).
at() { echo $((WIN_X + WIN_W * $1 / 1000)) $((WIN_Y + WIN_H * $2 / 1000)); }
# A point of the side panel, in pixels from the window's corner: the panel keeps its size
# while the window grows, and every run lays out the window at the screen's size alike.
px() { echo $((WIN_X + $1)) $((WIN_Y + $2)); }

# Focus for key events: no window manager runs, so the test gives it.
focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  gui_nap 0.2
}

# move_to X Y: the pointer moved there, once it is there. A synced move to where the pointer
# already is would wait for a motion that never comes.
move_to() {
  local X Y
  eval "$(xdotool getmouselocation --shell | grep -E '^(X|Y)=')"
  if [ "$X" -eq "$1" ] && [ "$Y" -eq "$2" ]; then return 0; fi
  xdotool mousemove --sync "$1" "$2"
}

click_at() {
  move_to "$1" "$2"
  gui_nap 0.1
  xdotool click "${3:-1}"
}

# drag_at X0 Y0 X1 Y1: a left-button drag in small steps, as a hand moves.
drag_at() {
  move_to "$1" "$2"
  gui_nap 0.1
  xdotool mousedown 1
  local i
  for i in 1 2 3 4 5 6 7 8; do
    move_to $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
    gui_nap 0.05
  done
  xdotool mouseup 1
}

# press_plots_at X Y: a right-button press and release there on the plots, each seen in the
# log; sets PRESS_LINE to the press's line (mouse_down_beat=1 in it where it grabbed a beat).
press_plots_at() {
  local mark
  mark=$(log_count)
  move_to "$1" "$2"
  xdotool mousedown 3
  wait_log "$mark" 10 "Plots mouse down" || { xdotool mouseup 3; fail "a press in the plots was not seen"; }
  PRESS_LINE=$(log_since "$mark" | grep "Plots mouse down" | tail -1)
  xdotool mouseup 3
  wait_log "$mark" 10 "Plots mouse up" || fail "a release in the plots was not seen"
}

# The main window's title ends in "*" while it holds unsaved changes.
title_unmarked() { case "$(xdotool getwindowname "$MAIN")" in *"*") return 1 ;; *) return 0 ;; esac; }
title_marked() { ! title_unmarked; }

# The main window gets the whole screen (no window manager runs here to place it), so every
# run and every reopening lays the window out alike.
fit_to_screen() {
  local width height
  read -r width height < <(xdotool getdisplaygeometry)
  xdotool windowmove "$MAIN" 0 0 windowsize "$MAIN" "$width" "$height"
  poll 20 main_has_size "$width" "$height" || fail "the window did not take the screen's size"
}
main_has_size() {
  window_geometry "$MAIN"
  [ "$WIN_W" -eq "$1" ] && [ "$WIN_H" -eq "$2" ]
}

# File > Exit from the keyboard: Exit is the File menu's last entry. A menu still open from a
# try whose keys came too early is closed first.
exit_from_menu() {
  focus "$MAIN"
  xdotool key Escape
  xdotool key alt+f
  gui_nap 0.5
  xdotool key Up Return
}
