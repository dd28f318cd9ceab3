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
. "$here/steps/demo_and_original.sh"
make_demo_and_original "$2"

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
