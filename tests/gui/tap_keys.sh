#!/usr/bin/env bash
# Presses a key at set times, as a hand taps along: tap_keys.sh RECORD KEY OFFSET[:WHAT]...
# OFFSETs are seconds from the start; at each one KEY is pressed, or WHAT when given: another
# key, or `click` for a left click where the pointer is. Each press's time on the system
# clock (seconds since 1970, to the millisecond) is written to RECORD, one a line (a busy
# machine may press late; the record says when each press went out).
set -eu
record=$1
key=$2
shift 2
: >"$record"
start=$(date +%s.%N)
for press in "$@"; do
  offset=${press%%:*}
  what=$key
  [ "$press" = "$offset" ] || what=${press#*:}
  now=$(date +%s.%N)
  wait_for=$(awk -v s="$start" -v o="$offset" -v n="$now" 'BEGIN { w = s + o - n; printf "%.3f", (w > 0 ? w : 0) }')
  sleep "$wait_for"
  if [ "$what" = click ]; then xdotool click 1; else xdotool key "$what"; fi
  # Taken as xdotool returns: it sends the key just before, after its own start-up. Bash's
  # own clock, as a `date` started now would read late by its own start on a busy machine.
  pressed=${EPOCHREALTIME/,/.}
  printf '%s\n' "${pressed:0:${#pressed}-3}" >>"$record"
done
