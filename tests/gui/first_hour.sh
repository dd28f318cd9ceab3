#!/usr/bin/env bash
# A musician's first hour with the real program, under an X server (in_xvfb.sh): one
# session of the window on the demo recording, step by step, each step in steps/ of its own.
# Screenshots go into the output folder.
# Usage: first_hour.sh PARTIVOX DEMO_MAKER MUSICXML_SCHEMA OUTPUT_FOLDER PROJECT_FACTS
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
PARTIVOX=$1
SCHEMA=$3
PROJECT_FACTS=$5
gui_begin "$4"
bash "$2" "$gui_home/demo" >/dev/null || fail "the demo recording could not be made"
DEMO=$gui_home/demo/demo.wav
# The demo's own transcription, as it stands before any edit, for the saving step's checks;
# made headless meanwhile, in a home of its own.
ORIGINAL_PROJECT=$gui_home/original.pvxd
(gui_fixed_home "$gui_home/original-home"
 exec "$PARTIVOX" -a "$DEMO" -d "$ORIGINAL_PROJECT") >"$gui_out/original.txt" 2>&1 &
ORIGINAL_PID=$!

# The program plays into a sound server of the test's own.
start_null_sink

# In the order a musician meets them.
STEPS=(open_demo edit_notes measures playback save_reopen export_scores close_unsaved)
for step in "${STEPS[@]}"; do
  . "$here/steps/$step.sh"
  start=$(date +%s)
  "step_$step"
  echo "step $step passed in $(($(date +%s) - start)) s"
done
gui_end
