#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# PARTIVOX_SANITIZE=1 builds into build-asan/ with AddressSanitizer and UBSan;
# PARTIVOX_TSAN=1 builds into build-tsan/ with ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
extra=()
if [ "${PARTIVOX_SANITIZE:-0}" = "1" ]; then
  export PARTIVOX_BUILD_DIR="${PARTIVOX_BUILD_DIR:-$root/build-asan}"
  extra+=(-DPARTIVOX_SANITIZE=ON)
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt:fast_unwind_on_malloc=0}"
elif [ "${PARTIVOX_TSAN:-0}" = "1" ]; then
  export PARTIVOX_BUILD_DIR="${PARTIVOX_BUILD_DIR:-$root/build-tsan}"
  extra+=(-DPARTIVOX_TSAN=ON)
  export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$root/scripts/tsan-suppressions.txt}"
fi
bash "$root/scripts/build.sh" "${extra[@]}"
build="${PARTIVOX_BUILD_DIR:-$root/build}"
cd "$build"
status=0
QT_QPA_PLATFORM=offscreen ctest -j"$(nproc)" --output-on-failure --timeout 300 -LE "bench|gui" || status=1
# The real window, each test under an X server of its own (xvfb-run), one at a time so that
# none waits on a machine busy with the rest; it runs even when a test above failed.
ctest -j1 --output-on-failure --timeout 300 -L gui --no-tests=ignore || status=1
exit "$status"
