#!/usr/bin/env bash
# How the web service's failures reach a user in the real window, under an X server (run by
# xvfb-run), against the project's local stand-in service:
#   - an HTTP 200 whose body is a login page, not the service's envelope: Tools > Check for
#     updates says the answer could not be read (never "up to date"), and Help > Send feedback
#     says so too and keeps the dialog open with the typed text;
#   - a feedback answer of 2000 characters in short lines: its box fits the screen, buttons
#     and all;
#   - File > Exit while an asked-for update check waits on a slow service: no box is left
#     over the closed window and the program ends within the exit's bound;
#   - File > Exit while the check's reply of 150,000 headers holds its thread inside Qt: the
#     program ends within 8 s all the same;
#   - an asked-for check given up on a header line that never ends: the box says the server
#     could not be reached, and the program then uses no more processor time than idle;
#   - three crash dumps and the user's consent: the window shows at once however slow the
#     service, and a service that refuses them all is told once;
#   - two dumps, a slow service, consent, then File > Exit while the first is on its way: the
#     program ends within the exit's bound, and both dumps stay with their try counts as they
#     were, for the next start;
#   - a "*.dmp" link in the data folder beside a dump: its target never reaches the service,
#     and the link and its target stay;
#   - an update whose tool fails: its error stays readable, the program stays and says so.
# Usage: web_service_failures.sh PARTIVOX FAKE_SERVICE OUTPUT_FOLDER (screenshots go there)
set -u
PARTIVOX=$1
service_script=$2
. "$(cd "$(dirname "$0")" && pwd)/lib.sh"
gui_begin "$3"
. "$(cd "$(dirname "$0")" && pwd)/steps/service.sh"
start_service
# The program's visible window titled like it that is not the main window: the message box.
message_box() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$gui_pid" 2>/dev/null); do
    [ "$id" != "$MAIN" ] && [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "Partivox" ] && { echo "$id"; return 0; }
  done
  return 1
}
has_message_box() { [ -n "$(message_box)" ]; }
# open_feedback TEXT: Help > Send feedback with TEXT typed; its window in $dialog.
open_feedback() {
  focus "$MAIN"
  xdotool key Escape alt+h Down Return
  dialog=$(wait_window 10 "^Send feedback$") || fail "no feedback dialog"
  focus "$dialog"
  xdotool type "$1"
  gui_nap 0.3
}
# The dialog's Send: the button left of Cancel, at its lower right.
press_send() {
  window_geometry "$dialog"
  click_at $((WIN_X + WIN_W - 138)) $((WIN_Y + WIN_H - 24))
}
not_read="The server's answer could not be read"

# start_fresh MODE: the program started on a fresh data folder against the stand-in in MODE.
start_fresh() {
  use_service "$1"
  fresh_data
  gui_start
  main_window 20
}
# The menu's update check asked for; sets mark to the log before it.
ask_for_check() {
  mark=$(log_count)
  focus "$MAIN"
  xdotool key alt+t Return
}

# --- a login page instead of the envelope: the menu's check and feedback
page=$(printf '<html><head><title>Sign in</title></head><body><form>Log in!</form></body></html>\r\n' | od -An -tx1 | tr -d ' \n')
[ "${#page}" -eq 166 ] || fail "the login page is not 83 bytes"
start_fresh "raw-$page"
fit_to_screen
ask_for_check
box_text_logged "$mark" "$not_read" || fail "the check of a login page did not say the answer could not be read"
log_since_has "$mark" "is up to date" && fail "a login page was taken as up to date"
gui_nap 0.5
gui_screenshot 1-login-page-update-check >/dev/null
xdotool key Return
gui_nap 0.5
mark=$(log_count)
open_feedback "The triplets vanish in bar 3."
press_send
box_text_logged "$mark" "$not_read" || fail "feedback answered by a login page did not say the answer could not be read"
log_since_has "$mark" "Thank you for your feedback" && fail "a login page was taken as thanks"
xdotool key Return
gui_nap 0.5
has_window "^Send feedback$" || fail "the feedback dialog closed although the service never took it"
gui_screenshot 2-login-page-feedback-kept >/dev/null
gui_stop_program

# --- an answer of 2000 characters in short lines: the box fits the screen
lines=$(python3 -c 'import struct; t=b"a\n"*1000; print((struct.pack(">HI",1,len(t))+t).hex())')
start_fresh "reply-$lines"
fit_to_screen
mark=$(log_count)
open_feedback "Thanks for the program."
press_send
box_text_logged "$mark" "Thank you for your feedback" || fail "the feedback's answer was not shown"
poll 10 has_message_box || fail "no box for the feedback's answer"
# The box is laid out once it shows: its geometry, once it holds still.
box=$(message_box)
window_geometry "$box"
for _ in $(seq 1 20); do
  sleep 0.5
  before="$WIN_X $WIN_Y $WIN_W $WIN_H"
  window_geometry "$box"
  [ "$before" = "$WIN_X $WIN_Y $WIN_W $WIN_H" ] && break
done
echo "answer of short lines: box at $WIN_X,$WIN_Y, $WIN_W x $WIN_H"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
[ "$WIN_Y" -ge 0 ] && [ $((WIN_Y + WIN_H)) -le "$screen_h" ] || fail "the box is $WIN_H px tall at $WIN_Y on a $screen_h px screen"
[ "$WIN_X" -ge 0 ] && [ $((WIN_X + WIN_W)) -le "$screen_w" ] || fail "the box is $WIN_W px wide at $WIN_X on a $screen_w px screen"
gui_screenshot 3-short-lines-answer >/dev/null
xdotool key Return
gui_stop_program

# An asked-for check against service $1, then File > Exit $2 s after it was sent: the program
# ends within the exit's bound and shows no box after the window has gone; $3 names the case.
exit_while_checking() {
  start_fresh "$1"
  ask_for_check
  wait_log "$mark" 10 "Sending [0-9]* bytes to .*px/u" || fail "the check was not sent ($3)"
  sleep "$2"
  exit_mark=$(date +%s%N)
  exit_from_menu
  poll 12 program_ended || {
    gui_screenshot "4-exit-$3" >/dev/null
    fail "the program still runs $(( ($(date +%s%N) - exit_mark) / 1000000 )) ms after the exit ($3)"
  }
  ended=$((($(date +%s%N) - exit_mark) / 1000000))
  echo "exit $3: ended $ended ms after the exit"
  [ "$ended" -lt $(below_exchange_timeout 8000) ] || fail "the exit took $ended ms ($3)"
  log_since_has "$mark" "Message: is_fatal_error" && fail "a box was shown after the window had gone ($3)"
  gui_pid=
}

# --- File > Exit while an asked-for check waits: no box afterwards, a bounded end. Not
# stretched: the exit must come while the check waits, within the program's 15 s limit.
exit_while_checking slow-$((20000 * gui_time_factor)) 1 while-checking
# --- File > Exit while Qt merges the check's reply of 150,000 headers (minutes of work on the
# exchange's thread; the headers arrive within a second, their merging then holds it)
exit_while_checking headers-150000 3 during-many-headers

# --- an asked-for check given up on a header line that never ends, after the program's 15 s:
# nothing reads the service any more, so the program waits for its box at no cost
# The program's processor time so far, in clock ticks (its name holds no space).
processor_ticks() { awk '{print $14 + $15}' "/proc/$gui_pid/stat"; }
start_fresh endless-header
ask_for_check
wait_log "$mark" 25 "Message: is_fatal_error=0, text=Could not reach the server" ||
  fail "the check of an endless reply did not say that the server could not be reached"
gui_nap 0.5
before=$(processor_ticks)
sleep 3
used=$((($(processor_ticks) - before) * 1000 / $(getconf CLK_TCK)))
echo "check given up on an endless reply: $used ms of processor time in the 3 s after"
[ "$used" -lt 750 ] || fail "the program used $used ms of processor time in the 3 s after giving up the check"
gui_screenshot 4b-endless-reply-given-up >/dev/null
xdotool key Return
gui_stop_program

# --- three dumps and consent: the window comes at once, the reports go beside it, and a
# service that refuses them is told once for all three
# The start's crash-report question, answered with Return (send them); `mark` and `consented`
# are taken just before the answer, and the main window is waited for.
consent_to_crash_reports() {
  poll 40 has_window "^Send a crash report$" || fail "no crash report question"
  focus "$(find_window "^Send a crash report$")"
  mark=$(log_count)
  consented=$(date +%s%N)
  xdotool key Return
  main_window 10
}
dumps() {
  for n in 1 2 3; do
    printf 'Partivox crash dump 1\nversion=test\nsignal=11 SIGSEGV\n' >"$gui_home/data/Partivox/$n-2-3.dmp"
  done
}
use_service slow-$((20000 * gui_time_factor))
fresh_data
dumps
gui_start
consent_to_crash_reports
shown=$((($(date +%s%N) - consented) / 1000000))
echo "three dumps, slow service: window $shown ms after consent"
[ "$shown" -lt $(below_exchange_timeout 5000) ] || fail "the window came $shown ms after consent"
gui_screenshot 5-dumps-slow-service >/dev/null
gui_stop_program
ls "$gui_home/data/Partivox/"*.dmp >/dev/null 2>&1 || fail "dumps not sent were not kept"

use_service status-503
fresh_data
dumps
gui_start
consent_to_crash_reports
box_text_logged "$mark" "The crash report could not be sent now" || fail "the refused reports were not told"
gui_nap 2
[ "$(log_since "$mark" | grep -c "Message: is_fatal_error")" -eq 1 ] || fail "more than one message for the refused reports"
gui_screenshot 6-dumps-refused-told-once >/dev/null
xdotool key Return
gui_stop_program

# --- two dumps, consent, File > Exit while the first waits on a slow service: a bounded end,
# and the dumps stay for the next start with their try counts as they were
use_service slow-$((60000 * gui_time_factor))
fresh_data
data=$gui_home/data/Partivox
dumps
rm -f "$data/3-2-3.dmp"
printf '1' >"$data/1-2-3.dmp.tries"
gui_start
consent_to_crash_reports
wait_log "$mark" 10 "Sending [0-9]* bytes to .*px/c" || fail "no crash report was sent"
gui_screenshot 6b-dumps-sending >/dev/null
exit_mark=$(date +%s%N)
exit_from_menu
poll 12 program_ended || fail "the program still runs $(( ($(date +%s%N) - exit_mark) / 1000000 )) ms after the exit"
ended=$((($(date +%s%N) - exit_mark) / 1000000))
echo "exit while sending crash reports: ended $ended ms after the exit"
[ "$ended" -lt $(below_exchange_timeout 8000) ] || fail "the exit took $ended ms"
gui_pid=
[ -f "$data/1-2-3.dmp" ] && [ -f "$data/2-2-3.dmp" ] || fail "a dump cut short by the exit was not kept"
[ "$(cat "$data/1-2-3.dmp.tries")" = 1 ] || fail "the exit changed a dump's try count to $(cat "$data/1-2-3.dmp.tries")"
[ -e "$data/2-2-3.dmp.tries" ] && fail "the exit counted a try the service never refused"
log_since_has "$mark" "Message: is_fatal_error" && fail "a box was shown after the window had gone"

# --- a dump link beside a dump: only the dump is sent; the link and its target stay
use_service ok
fresh_data
printf 'SECRET' >"$gui_home/secret.txt"
ln -s "$gui_home/secret.txt" "$data/9-9-9.dmp"
printf 'Partivox crash dump 1\nversion=test\nsignal=11 SIGSEGV\n' >"$data/1-2-3.dmp"
gui_start
consent_to_crash_reports
poll 20 test ! -e "$data/1-2-3.dmp" || fail "the dump was not sent"
gui_nap 2
gui_stop_program
grep -q "$(printf SECRET | od -An -tx1 | tr -d ' \n')" "$gui_out/requests.txt" && fail "the link's target reached the service"
[ -L "$data/9-9-9.dmp" ] || fail "the link was deleted"
[ "$(cat "$gui_home/secret.txt")" = SECRET ] || fail "the link's target changed"

# --- an update whose tool fails (prints an error, exits 3): the tool's window keeps its words
# on screen, and the program stays, its window back, saying the update failed and why
app="$gui_home/app"
mkdir -p "$app"
# The program's own folder, with the update tool beside the program as an installation has it.
ln "$PARTIVOX" "$app/partivox" 2>/dev/null || cp "$PARTIVOX" "$app/partivox"
for entry in "$(dirname "$PARTIVOX")"/*; do
  [ "$(basename "$entry")" = partivox ] || ln -s "$entry" "$app/$(basename "$entry")"
done
printf '#!/bin/sh\necho "Checking for updates"\necho "Error: the signature of the download does not match" >&2\nexit 3\n' \
  >"$app/appimageupdatetool-x86_64.AppImage"
chmod 755 "$app/appimageupdatetool-x86_64.AppImage"
printf '#!/bin/sh\nexit 0\n' >"$gui_home/Partivox-x86_64.AppImage"
chmod 755 "$gui_home/Partivox-x86_64.AppImage"
reply=$(python3 -c 'import struct; f=lambda t,p: struct.pack(">HI",t,len(p))+p; print((f(1,b"\1")+f(2,b"https://example.org/get")+f(4,b"Version 9 is out.")).hex())')
use_service "reply-$reply"
fresh_data
real_partivox=$PARTIVOX
PARTIVOX=$app/partivox
APPIMAGE=$gui_home/Partivox-x86_64.AppImage gui_start
PARTIVOX=$real_partivox
main_window 20
ask_for_check
poll 20 has_window "^Update Partivox$" || fail "no update question"
focus "$(find_window "^Update Partivox$")"
xdotool key Return
wait_log "$mark" 20 "Run appimage update" || fail "the updater did not start"
tool_window=$(wait_window 20 "^Dialog$") || fail "no updater window"
gui_nap 2
has_window "^Dialog$" || fail "the updater window closed with the tool's error"
program_ended && fail "the program ended with the failed update"
gui_screenshot 7-update-tool-failed >/dev/null
focus "$tool_window"
xdotool key Escape
main_window 10
box_text_logged "$mark" "The update did not go through" || fail "the failed update was not told"
log_since "$mark" | grep "The update did not go through" | grep -q "signature of the download does not match" ||
  fail "the tool's last lines were not in the message"
gui_nap 0.5
gui_screenshot 8-update-failed-told >/dev/null
xdotool key Return
gui_nap 1
program_ended && fail "the program ended after the failed update"
has_window "^Partivox$" || fail "the window did not come back"
gui_stop_program

stop_service
gui_end
