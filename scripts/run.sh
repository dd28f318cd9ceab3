#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. Arguments go to the program.
# Without arguments it makes a short demo recording first; with a display it opens the window
# on it (processed in the window), without one it transcribes it headless and says where the
# score went.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
# Only the program and what it reads beside itself (the decoding helper, language files, piano
# samples, sheet-music page): the tests, benchmarks and tools are scripts/test.sh's to build.
# The program needs nothing from the tests' shared data folder: without it the tests are left
# out of the build, and configuring says so.
PARTIVOX_BUILD_TARGETS=partivox bash "$root/scripts/build.sh" -DPARTIVOX_SHARED_REQUIRED=OFF
build="${PARTIVOX_BUILD_DIR:-$root/build}"
if [ $# -gt 0 ]; then
  exec "$build/bin/partivox" "$@"
fi
demo="$build/demo"
bash "$root/tools/demo/make_demo.sh" "$demo"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "Opening the demo recording $demo/demo.wav in the window ..."
  exec "$build/bin/partivox" "$demo/demo.wav"
fi
echo "No display: transcribing the demo recording $demo/demo.wav without the window ..."
"$build/bin/partivox" -a "$demo/demo.wav" -x "$demo/demo.xml" -m "$demo/demo-notes.mid" -d "$demo/demo.pvxd"
echo "Score written to $demo/demo.xml (MIDI: $demo/demo-notes.mid, project: $demo/demo.pvxd)"
