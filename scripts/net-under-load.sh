#!/usr/bin/env bash
# Runs test_net many times beside busy loops, with glibc's heap checks on (its debugging
# allocator, when installed) and freed memory filled with a different byte each run, and
# counts the runs that abort. Bounded in runs and
# time; every busy loop and run it starts ends with it.
#   scripts/net-under-load.sh [runs=100] [at_a_time=6] [busy_loops=8] [filter=*] [minutes=20]
# Environment: PARTIVOX_BUILD_DIR (default build/). Logs of failed runs stay in a temporary
# folder that is printed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PARTIVOX_BUILD_DIR:-$root/build}"
runs="${1:-100}"
at_a_time="${2:-6}"
busy_loops="${3:-8}"
filter="${4:-*}"
minutes="${5:-20}"
program="$build/tests/test_net"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 2; }
logs=$(mktemp -d)
busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT INT TERM
for ((i = 0; i < busy_loops; i++)); do
  (while :; do :; done) &
  busy+=($!)
done
deadline=$(($(date +%s) + minutes * 60))
started=0
finished=0
aborted=0
failed=0
# Since glibc 2.34 MALLOC_CHECK_ takes effect only with the debugging allocator preloaded.
debug_malloc=$(ls /lib/*-linux-gnu/libc_malloc_debug.so.0 /usr/lib/*-linux-gnu/libc_malloc_debug.so.0 2>/dev/null | head -1)
one_run() {
  local n=$1
  local code=0
  (cd "$build/tests" && QT_QPA_PLATFORM=offscreen MALLOC_CHECK_=3 MALLOC_PERTURB_=$((n % 255 + 1)) \
     LD_PRELOAD="$debug_malloc" \
     timeout 600 "$program" --gtest_filter="$filter" --gtest_shuffle >"$logs/run-$n.txt" 2>&1) || code=$?
  echo "$code" >"$logs/run-$n.code"
}
while [ "$started" -lt "$runs" ] && [ "$(date +%s)" -lt "$deadline" ]; do
  while [ "$(jobs -rp | wc -l)" -ge $((at_a_time + busy_loops)) ]; do sleep 0.5; done
  one_run "$started" &
  started=$((started + 1))
done
for ((i = 0; i < busy_loops; i++)); do kill "${busy[$i]}" 2>/dev/null; done
busy=()
wait
for code_file in "$logs"/run-*.code; do
  [ -f "$code_file" ] || continue
  finished=$((finished + 1))
  code=$(cat "$code_file")
  log="${code_file%.code}.txt"
  if [ "$code" = 0 ]; then
    rm -f "$log"
  elif [ "$code" = 134 ] || grep -q "malloc\|corrupt\|double free" "$log"; then
    aborted=$((aborted + 1))
  else
    failed=$((failed + 1))
  fi
  rm -f "$code_file"
done
echo "test_net ($filter): $finished runs, $aborted aborted, $failed failed otherwise," \
     "$at_a_time at a time beside $busy_loops busy loops; logs of the failed ones in $logs"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$aborted" = 0 ] && [ "$failed" = 0 ]
