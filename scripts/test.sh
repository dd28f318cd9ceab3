#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
# PARTIVOX_SANITIZE=1 builds into build-asan/ with AddressSanitizer and UBSan;
# PARTIVOX_TSAN=1 builds into build-tsan/ with ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
# The tests are built whatever the folder was configured with before (a build of the program
# alone, -DPARTIVOX_TESTS=OFF, keeps that in its cache), and they need the shared data folder
# even where scripts/run.sh configured the folder to go on without it. A compiler warning in
# our own code fails the build here, so that a warning cannot slip in unseen.
extra=(-DPARTIVOX_TESTS=ON -DPARTIVOX_SHARED_REQUIRED=ON -DPARTIVOX_WERROR=ON)
# Time limits per test and per shuffled executable; a sanitizer build runs several times slower.
# An executable's shuffled run gets at least program_limit, and more as it holds more tests:
# per_test_share each (test_app's hundreds of program runs took 29 minutes at a load of 70).
test_limit=300
program_limit=1800
per_test_share=20
if [ "${PARTIVOX_SANITIZE:-0}" = "1" ]; then
  test_limit=1500
  program_limit=3600
  per_test_share=100
  export PARTIVOX_BUILD_DIR="${PARTIVOX_BUILD_DIR:-$root/build-asan}"
  extra+=(-DPARTIVOX_SANITIZE=ON)
  # A failed allocation is the program's to handle here too (hostile files ask for absurd sizes).
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
  # No slow unwinding on every allocation (leaks are not checked here): it can deadlock the GUI
  # thread, an allocation made while the C++ runtime's unwinder holds its lock (software GL
  # registering the code it compiles for the score viewer's window) unwinding into that lock.
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt}"
elif [ "${PARTIVOX_TSAN:-0}" = "1" ]; then
  test_limit=1500
  program_limit=3600
  per_test_share=100
  export PARTIVOX_BUILD_DIR="${PARTIVOX_BUILD_DIR:-$root/build-tsan}"
  extra+=(-DPARTIVOX_TSAN=ON)
  # A failed allocation is the program's to handle (hostile files ask for absurd sizes).
  export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$root/scripts/tsan-suppressions.txt:allocator_may_return_null=1}"
fi
bash "$root/scripts/build.sh" "${extra[@]}"
build="${PARTIVOX_BUILD_DIR:-$root/build}"
cd "$build"
programs=()
for program in "$build"/tests/test_*; do
  [ -f "$program" ] && [ -x "$program" ] && programs+=("$program")
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "No test executable in $build/tests: the build made no tests${PARTIVOX_BUILD_TARGETS:+ (it built only PARTIVOX_BUILD_TARGETS=$PARTIVOX_BUILD_TARGETS)}, so nothing was tested."
  exit 1
fi
status=0
QT_QPA_PLATFORM=offscreen ctest -j"$(nproc)" --output-on-failure --timeout "$test_limit" -LE "bench|gui" || status=1
# Each test executable once more as one process, its tests in a random order: a test that
# leaves something behind for the ones after it fails here. The order's seed is printed.
shuffled=$(mktemp -d)
for program in "${programs[@]}"; do
  name=$(basename "$program")
  (code=0
   cd "$build/tests"
   count=$(QT_QPA_PLATFORM=offscreen "$program" --gtest_list_tests 2>/dev/null | grep -c '^  ' || true)
   limit=$((${count:-0} * per_test_share))
   [ "$limit" -ge "$program_limit" ] || limit=$program_limit
   QT_QPA_PLATFORM=offscreen timeout "$limit" "$program" --gtest_shuffle >"$shuffled/$name.txt" 2>&1 || code=$?
   echo "$code" >"$shuffled/$name.code") &
done
wait
for code_file in "$shuffled"/*.code; do
  name=$(basename "$code_file" .code)
  if [ "$(cat "$code_file")" != 0 ]; then
    echo "$name in one process, shuffled, failed (exit code $(cat "$code_file")):"
    grep -E "Randomizing|^\[  FAILED|Failure|left a program" "$shuffled/$name.txt" | head -60
    tail -30 "$shuffled/$name.txt"
    status=1
  else
    echo "$name in one process, shuffled: $(grep -o "Randomizing tests' orders with a seed of [0-9]*" "$shuffled/$name.txt" | head -1), passed"
  fi
done
[ "$(ls "$shuffled"/*.code | wc -l)" -eq "$(ls "$shuffled"/*.txt | wc -l)" ] || { echo "a shuffled run left no exit code"; status=1; }
rm -rf "$shuffled"
# The real window, each test under an X server of its own (tests/gui/in_xvfb.sh), one at a
# time so that none waits on a machine busy with the rest; it runs even when a test above failed.
ctest -j1 --output-on-failure --timeout "$test_limit" -L gui --no-tests=ignore || status=1
# Their timing figures (first sound after a key, tap errors, ends after an exit), passed or not,
# with the line that says a late figure was measured once more (tests/gui/lib.sh, again_if_late):
# without it a late first sample reads as a limit broken in a green run.
echo "The gui tests' figures:"
grep -hE "first sound|measured again|tapped downbeats|ended [0-9]+ ms after" Testing/Temporary/LastTest.log 2>/dev/null || true
exit "$status"
