# The local stand-in service and the data folder of the web-service window tests.
# Needs $service_script (the stand-in), and lib.sh's gui_begin run first.
service_pid=
stop_service() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  service_pid=
}
trap 'stop_service; gui_cleanup' EXIT
key=2b7e151628aed2a6abf7158809cf4f3c

# start_service: the stand-in on 127.0.0.1; its port in $port.
start_service() {
  : >"$gui_out/requests.txt"
  python3 "$service_script" --key "$key" --record "$gui_out/requests.txt" >"$gui_out/service.txt" 2>&1 &
  service_pid=$!
  poll 20 grep -q "^PORT" "$gui_out/service.txt" || fail "the stand-in service did not start"
  port=$(sed -n 's/^PORT //p' "$gui_out/service.txt")
}
# use_service MODE: the installation's settings point at the stand-in answering as MODE says.
use_service() {
  printf '[service]\nurl=http://127.0.0.1:%s/%s/\nmessage_key=%s\n' "$port" "$1" "$key" >"$gui_home/service.ini"
  chmod 600 "$gui_home/service.ini"
  export PARTIVOX_SERVICE_SETTINGS=$gui_home/service.ini
}
# fresh_data [CHECK_AT_START]: a fresh data folder whose preferences say whether to check
# for updates at the start (no, unless told).
fresh_data() {
  gui_stop_program
  rm -rf "$gui_home/data"
  mkdir -p "$gui_home/data/Partivox"
  printf '[General]\ncheck_for_updates_on_open=%s\nopen_sheet_music_after_processing=false\n' "${1:-false}" \
    >"$gui_home/data/Partivox/Preferences.ini"
  gui_fixed_preferences "$gui_home/data/Partivox/Preferences.ini"
}
main_window() { MAIN=$(wait_window "$1" "^Partivox$") || fail "no main window within $1 s"; }
box_text_logged() { wait_log "$1" 10 "Message: is_fatal_error=0, text=$2"; }
