#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. Arguments go to the program.
# Without arguments it transcribes a short demo recording that it makes first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${PARTIVOX_BUILD_DIR:-$root/build}"
if [ $# -gt 0 ]; then
  exec "$build/bin/partivox" "$@"
fi
demo="$build/demo"
bash "$root/tools/demo/make_demo.sh" "$demo"
echo "Transcribing the demo recording $demo/demo.wav ..."
"$build/bin/partivox" -a "$demo/demo.wav" -x "$demo/demo.xml" -m "$demo/demo-notes.mid" -d "$demo/demo.pvxd"
echo "Score written to $demo/demo.xml (MIDI: $demo/demo-notes.mid, project: $demo/demo.pvxd)"
