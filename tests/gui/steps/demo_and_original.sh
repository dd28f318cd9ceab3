# make_demo_and_original DEMO_MAKER: the demo recording in $DEMO and, made headless meanwhile
# in a home of its own, the demo's transcription as it stands before any edit in
# $ORIGINAL_PROJECT (its process in $ORIGINAL_PID), for the saving checks.
make_demo_and_original() {
  bash "$1" "$gui_home/demo" >/dev/null || fail "the demo recording could not be made"
  DEMO=$gui_home/demo/demo.wav
  ORIGINAL_PROJECT=$gui_home/original.pvxd
  (gui_fixed_home "$gui_home/original-home"
   exec "$PARTIVOX" -a "$DEMO" -d "$ORIGINAL_PROJECT") >"$gui_out/original.txt" 2>&1 &
  ORIGINAL_PID=$!
}
