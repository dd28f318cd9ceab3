#!/usr/bin/env bash
# Configures and builds into build/ (or $PARTIVOX_BUILD_DIR). Extra arguments go to cmake.
# PARTIVOX_BUILD_TARGETS names the targets to build (default: everything, tests and tools too).
# PARTIVOX_BUILD_JOBS is the number of compile jobs (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PARTIVOX_BUILD_DIR:-$root/build}"
# The sheet-music page's bundles are copied beside the program: a fresh clone has none yet.
bash "$root/scripts/install-page-packages.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${PARTIVOX_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
targets=()
for target in ${PARTIVOX_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" -j"${PARTIVOX_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
