#!/usr/bin/env bash
# The web-service roads as a user meets them, in the real window under an X server (run by
# in_xvfb.sh), against the project's local stand-in service:
#   - without a service, Tools > Check for updates, Help > Send feedback > Send and Contribute
#     this transcription > Yes each say at once that there is no web service;
#   - a crash without a service: no offer to send, the dump kept and its place said;
#   - a slow service (20 s): the window shows at once and the exit is not held up for long;
#   - an available update without the update tool: the download question, beside the window;
#   - replies the service's format allows (IV only, stray bytes, another tag cut at the end):
#     "up to date";
#   - a long message from the service: cut with a note, shown at once;
#   - the user's proxy in https_proxy alone: the check asks it for the service, and the log
#     names the host its look-up failed for.
# Usage: web_service.sh PARTIVOX FAKE_SERVICE SONG OUTPUT_FOLDER (screenshots go there)
set -u
PARTIVOX=$1
service_script=$2
song=$3
. "$(cd "$(dirname "$0")" && pwd)/lib.sh"
gui_begin "$4"
. "$(cd "$(dirname "$0")" && pwd)/steps/service.sh"
no_service() { export PARTIVOX_SERVICE_SETTINGS=$gui_home/none/service.ini; }
# The window answers: a key it handles changes the log at once.
answers_input() {
  local mark
  mark=$(log_count)
  focus "$MAIN"
  xdotool key alt+h Escape
  gui_nap 0.3
  has_window "^Partivox$"
}
# A window titled like the program that is not the main window: the note shown at exit.
finishing_note_shown() {
  xdotool search --onlyvisible --name "^Partivox$" 2>/dev/null | grep -qv "^$MAIN$"
}

# --- no service: the menu's update check
no_service
fresh_data false
gui_start
main_window 20
fit_to_screen
mark=$(log_count)
focus "$MAIN"
xdotool key alt+t Return
box_text_logged "$mark" "This installation of Partivox has no web service" || fail "the update check said nothing"
gui_nap 0.5
gui_screenshot 1-update-check-no-service >/dev/null
xdotool key Return
gui_nap 0.5

# --- no service: feedback
mark=$(log_count)
focus "$MAIN"
xdotool key alt+h Down Return
dialog=$(wait_window 10 "^Send feedback$") || fail "no feedback dialog"
focus "$dialog"
xdotool type "The triplets vanish in bar 3."
gui_nap 0.3
# Send: the button left of Cancel, at the dialog's lower right.
window_geometry "$dialog"
feedback_x=$WIN_X feedback_y=$WIN_Y feedback_w=$WIN_W feedback_h=$WIN_H
click_at $((feedback_x + feedback_w - 138)) $((feedback_y + feedback_h - 24))
box_text_logged "$mark" "This installation of Partivox has no web service" || fail "feedback said nothing"
gui_nap 0.5
gui_screenshot 2-feedback-no-service >/dev/null
xdotool key Return
gui_nap 0.3
has_window "^Send feedback$" || fail "the feedback dialog closed although nothing was sent"
gui_stop_program

# --- no service: a contributed transcription
fresh_data false
gui_start "$song"
MAIN=$(wait_window 30 "^$(basename "$song" | sed 's/\./\\./g')") || fail "no window for the song"
fit_to_screen
poll 150 output_has "^Finished in" || fail "the song was not processed"
gui_nap 1
window_geometry "$MAIN"
mark=$(log_count)
click_at $(px 119 737)  # Contribute this transcription, at the side panel's foot
poll 10 has_window "^Contribute a transcription$" || fail "no question about contributing"
xdotool key alt+y
box_text_logged "$mark" "This installation of Partivox has no web service" || fail "the contribution said nothing"
gui_nap 0.5
gui_screenshot 2b-contribution-no-service >/dev/null
xdotool key Return
gui_stop_program

# --- a crash without a service: the dump kept, its place said, nothing offered
fresh_data false
printf 'Partivox crash dump 1\nversion=test\nsignal=11 SIGSEGV\n' >"$gui_home/data/Partivox/1-2-3.dmp"
gui_start
poll 20 test -f "$gui_home/data/Partivox/Crash reports/1-2-3.dmp" || fail "the dump was not kept"
gui_nap 1.5
gui_screenshot 3-crash-no-service >/dev/null
has_window "^Send a crash report$" && fail "a crash report was offered without a service"
xdotool key Return
main_window 20
gui_stop_program

start_service
# --- a slow service: the window shows at once; the exit is bounded
use_service slow-$((20000 * gui_time_factor))
fresh_data true
started=$(date +%s%N)
gui_start
# The service answers after 20 s (stretched, like the bounds, in a slow build): a window well
# before that did not wait for it (a loaded machine alone can take several seconds to bring
# the window up).
main_window 15
shown=$((($(date +%s%N) - started) / 1000000))
echo "slow service: window shown after $shown ms"
[ "$shown" -lt $(below_exchange_timeout 15000) ] || fail "the window took $shown ms to show: it waited for the service's answer"
gui_screenshot 4-slow-service-start >/dev/null
answers_input || fail "the window does not answer while the start-up check waits"
exit_mark=$(date +%s%N)
exit_from_menu
# The usage log's upload at exit: a note says the program is finishing, for a few seconds.
poll 3 finishing_note_shown || fail "nothing says the program is finishing"
gui_screenshot 4-slow-service-exit >/dev/null
poll 15 program_ended || fail "the program did not end within 15 s of the exit (the service answers after 20 s)"
ended=$((($(date +%s%N) - exit_mark) / 1000000))
echo "slow service: ended $ended ms after the exit"
[ "$ended" -lt $(below_exchange_timeout 10000) ] || fail "the exit took $ended ms: it waited for the service's answer"
gui_pid=

# --- a hostile message: markup and 2 MB of words, from the menu's check
use_service "message-2000000"
fresh_data false
gui_start
main_window 10
mark=$(log_count)
focus "$MAIN"
asked=$(date +%s%N)
xdotool key alt+t Return
box_text_logged "$mark" "Partivox is up to date" || fail "the long message was not shown"
shown=$((($(date +%s%N) - asked) / 1000000))
echo "long message: box after $shown ms"
gui_nap 0.5
gui_screenshot 6-long-message >/dev/null
xdotool key Return
gui_stop_program

# --- the user's proxy: https_proxy alone names a web proxy of the test's own, which notes each
# request line and answers as a proxy whose look-up of the name failed; it ends by itself
proxy_lines=$gui_out/proxy_lines.txt
: >"$proxy_lines"
python3 - "$proxy_lines" >"$gui_out/proxy_port.txt" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(4)
server.settimeout(60)
print(server.getsockname()[1], flush=True)
for _ in range(4):
    try:
        conn, _ = server.accept()
    except OSError:
        break
    conn.settimeout(10)
    head = b""
    try:
        while b"\r\n\r\n" not in head and len(head) < 16384:
            part = conn.recv(4096)
            if not part:
                break
            head += part
        with open(sys.argv[1], "a") as lines:
            lines.write(head.split(b"\r\n")[0].decode("latin-1") + "\n")
        conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
    except OSError:
        pass
    conn.close()
PY
proxy_pid=$!
poll 10 test -s "$gui_out/proxy_port.txt" || fail "the test's proxy did not start"
printf '[service]\nurl=https://service.example/\nmessage_key=%s\n' "$key" >"$gui_home/service.ini"
chmod 600 "$gui_home/service.ini"
export PARTIVOX_SERVICE_SETTINGS=$gui_home/service.ini
fresh_data false
https_proxy=http://127.0.0.1:$(cat "$gui_out/proxy_port.txt") http_proxy= all_proxy= no_proxy= gui_start
main_window 10
mark=$(log_count)
focus "$MAIN"
xdotool key alt+t Return
box_text_logged "$mark" "Could not reach the server" || fail "the check through the proxy did not say the server could not be reached"
grep -qx "CONNECT service.example:443 HTTP/1.1" "$proxy_lines" || fail "the check did not go through the user's proxy"
log_since_has "$mark" "error=Host service.example not found" || fail "the failed look-up's log line does not name the host"
gui_nap 0.5
gui_screenshot 7-check-through-proxy >/dev/null
xdotool key Return
gui_stop_program
kill "$proxy_pid" 2>/dev/null
wait "$proxy_pid" 2>/dev/null

# --- replies the service's format allows, from the menu's check: each says "up to date"
shapes=$(python3 - "$key" <<'PY'
import os, struct, sys
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
f = lambda t, p, n=None: struct.pack(">HI", t, len(p) if n is None else n) + p
iv = os.urandom(16)
sealed = Cipher(algorithms.AES(bytes.fromhex(sys.argv[1])), modes.CBC(iv)).encryptor().update(b"\x10" * 16)
good = f(1, iv) + f(2, sealed)
for body in (f(1, iv), good + b"\0\1\2", good + f(5, b"\1", 40)):
    print(body.hex())
PY
)
for shape in $shapes; do
  use_service "raw-$shape"
  fresh_data false
  gui_start
  main_window 10
  mark=$(log_count)
  focus "$MAIN"
  xdotool key alt+t Return
  box_text_logged "$mark" "Partivox is up to date" || fail "the reply $shape did not say up to date"
  xdotool key Return
  gui_stop_program
done

# --- an update without the update tool: the download question beside the window
reply=$(python3 -c 'import struct; f=lambda t,p: struct.pack(">HI",t,len(p))+p; print((f(1,b"\1")+f(2,b"https://example.org/get")+f(4,b"Version 9 is out.")).hex())')
use_service "reply-$reply"
fresh_data true
gui_start
main_window 10
poll 20 has_window "^Update Partivox$" || fail "no update question"
gui_nap 0.5
gui_screenshot 5-update-download-question >/dev/null
stop_service
gui_end
