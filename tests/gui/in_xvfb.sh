#!/usr/bin/env bash
# Runs one gui test under an X server of its own: in_xvfb.sh WIDTHxHEIGHT COMMAND...
# xvfb-run -a takes the first free display number; two runs that start at the same moment can
# take the same one, and the one whose server then fails to start tries again.
set -u
screen=$1
shift
record=$(mktemp)
trap 'rm -f "$record"' EXIT
for try in 1 2 3; do
  xvfb-run -a -s "-screen 0 ${screen}x24" "$@" 2>&1 | tee "$record"
  code=${PIPESTATUS[0]}
  grep -q "Xvfb failed to start" "$record" || exit "$code"
  echo "in_xvfb: the X server did not start (try $try), again"
  sleep $((try * 2))
done
exit 1
