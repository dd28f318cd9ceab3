#!/usr/bin/env bash
# Presses a key at set times, as a hand taps along: tap_keys.sh RECORD KEY OFFSET...
# OFFSETs are seconds from the start; each press's time on the system clock (seconds since
# 1970, to the millisecond) is written to RECORD, one a line (a busy machine may press late;
# the record says when each press went out).
set -eu
record=$1
key=$2
shift 2
: >"$record"
start=$(date +%s.%N)
for offset in "$@"; do
  now=$(date +%s.%N)
  wait_for=$(awk -v s="$start" -v o="$offset" -v n="$now" 'BEGIN { w = s + o - n; printf "%.3f", (w > 0 ? w : 0) }')
  sleep "$wait_for"
  xdotool key "$key"
  # Taken as xdotool returns: it sends the key just before, after its own start-up.
  pressed=$(date +%s.%N)
  printf '%.3f\n' "$pressed" >>"$record"
done
