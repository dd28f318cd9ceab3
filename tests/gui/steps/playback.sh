# Step: the speed slider's handle dragged to half speed, the song played with the Q key into the
# test's null sink for five seconds, and Space to stop. The sound server shows the program's
# stream while it plays and none after the stop, and the sink's monitor, recorded meanwhile,
# follows the song at half its speed (its onsets against the song's) at the song's pitch.
step_playback() {
  focus "$MAIN"
  window_geometry "$MAIN"
  local mark line value handle target
  # The speed slider starts at full speed, its handle at the right end of a groove that
  # begins 40 px from the window's edge (UI scale 1) and reaches as far as the side panel is
  # wide. The handle's centre for value v lies 47 px from the window's edge plus (v - 1) / 99
  # of the way from there to where it is now; value 45 plays at half speed.
  handle=$(speed_handle_x) || fail "the speed slider's handle was not found on the screen"
  target=$((47 + (handle - WIN_X - 47) * 44 / 99))
  mark=$(log_count)
  drag_at "$handle" $((WIN_Y + 213)) $((WIN_X + target)) $((WIN_Y + 213))
  wait_log "$mark" 20 "Playback slider released: rate=" || fail "the speed slider's handle was not dragged from x $handle"
  line=$(log_since "$mark" | grep "Playback slider released" | tail -1)
  # The logged rate is the slider's value over its maximum, 100.
  value=$(awk -v r="$(sed -n 's/.*rate=\([0-9.]*\).*/\1/p' <<<"$line")" 'BEGIN { printf "%d", r * 100 + 0.5 }')
  # Values 43 to 47 play at 48% to 52% of the recording's speed.
  [ "$value" -ge 43 ] && [ "$value" -le 47 ] || fail "the speed slider stopped at value '$value', not at half speed"

  local heard=$gui_out/4-heard.wav
  parecord --device=null.monitor --file-format=wav "$heard" &
  local recorder=$!
  # Q plays the song, Space stops what plays.
  mark=$(log_count)
  xdotool key q
  wait_log "$mark" 20 "Playing section: start=.*audio=1, notes=0" || { kill $recorder; fail "Q did not play the song"; }
  local start
  start=$(log_since "$mark" | sed -n 's/.*Playing section: start=\([0-9.e+-]*\),.*/\1/p' | head -1)
  poll 20 playing_into_sink || { kill $recorder; fail "no sound stream reached the null sink"; }
  sleep 5
  mark=$(log_count)
  xdotool key space
  wait_log "$mark" 20 "Play/Stop shortcut" || { kill $recorder; fail "Space reached no shortcut"; }
  # Keys played by earlier clicks have short streams of their own; they end as well.
  poll 20 sink_silent || { kill $recorder; fail "the song still plays after Space: $(sound_streams)"; }
  kill $recorder
  wait $recorder 2>/dev/null
  local figures rate pitch
  figures=$("$gui_python" "$here_gui/heard_speed.py" "$heard" "$DEMO" "${start:-0}") ||
    fail "the null sink's monitor: $figures"
  echo "heard: $figures (song from ${start:-0} s)"
  rate=$(sed -n 's/.*rate=\([0-9.]*\).*/\1/p' <<<"$figures")
  pitch=$(sed -n 's/.*pitch_shift=\([0-9.-]*\).*/\1/p' <<<"$figures")
  # The slider's 43 to 47 play at 48% to 52%, and the match allows a step either side; the
  # song's notes lie where they were, give or take a semitone, not an octave lower.
  awk -v r="$rate" 'BEGIN { exit !(r >= 0.45 && r <= 0.55) }' ||
    fail "what was heard followed the song at $rate of its speed, not at half"
  awk -v s="$pitch" 'BEGIN { exit !(s >= -1 && s <= 1) }' ||
    fail "what was heard is $pitch semitones off the song's pitch"
}

# The song plays in stereo; the keys' short streams are mono. While a song is loaded the
# program keeps a paused (corked) stream open for the next play: only uncorked ones play.
playing_streams() { pactl list sink-inputs 2>/dev/null | awk '/Sample Specification:/ { spec = $0 } /Corked: no/ { print spec }'; }
playing_into_sink() { playing_streams | grep -q " 2ch "; }
sink_silent() { [ -z "$(playing_streams)" ]; }

# The screen x of the speed slider's handle: on the slider's row, the groove's filled part
# (blue) runs from its start to the handle, which is 15 px wide.
speed_handle_x() {
  ffmpeg -loglevel error -f x11grab -video_size 400x1 -i "$DISPLAY+$WIN_X,$((WIN_Y + 213))" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 - </dev/null | "$gui_python" -c '
import sys
row = sys.stdin.buffer.read()
blue = [row[i + 2] > row[i] + 60 for i in range(0, len(row) - 2, 3)]
x = 30
while x < 60 and not blue[x]:
    x += 1
if x == 60:
    sys.exit(1)
while x < len(blue) and blue[x]:
    x += 1
print(int(sys.argv[1]) + x + 7)
' "$WIN_X"
}
