#!/usr/bin/env bash
# A musician's first hour with the real program, under an X server (run by xvfb-run): one
# session of the window on the demo recording, step by step, each step in steps/ of its own.
# Screenshots go into the output folder.
# Usage: first_hour.sh PARTIVOX DEMO_MAKER MUSICXML_SCHEMA OUTPUT_FOLDER
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
PARTIVOX=$1
SCHEMA=$3
gui_begin "$4"
bash "$2" "$gui_home/demo" >/dev/null || fail "the demo recording could not be made"
DEMO=$gui_home/demo/demo.wav

# In the order a musician meets them. Still to come, in their places: undo twice and redo
# once after the note edits and a beat moved in measure mode with a measure's time signature
# changed (after edit_notes), playback of two seconds at half speed to a null sink (before
# save_reopen).
STEPS=(open_demo edit_notes save_reopen export_scores close_unsaved)
for step in "${STEPS[@]}"; do
  . "$here/steps/$step.sh"
  start=$(date +%s)
  "step_$step"
  echo "step $step passed in $(($(date +%s) - start)) s"
done
echo "PASS"
