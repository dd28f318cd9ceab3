#pragma once
// The frames of a LOAS (LATM) stream that carry its stream format again: a writer repeats it
// every so many frames (ffmpeg every 20), so that a player tuning in mid-stream finds it, and
// the frames between take the format of the one before. Frames lost between two walked move
// the next such frame off that period, unless a whole period of frames went; bytes added
// between two frames, and bytes that stand where frames were, keep it.
#include <cstddef>

namespace decodekit {

class RepeatedConfigFrames {
 public:
  // The next frame of the stream walked, whether it carries the stream's format.
  void Frame(bool carries_format);
  // Bytes between the frame walked last and the next that are none of the stream's, which
  // could stand where up to most_frames of its frames were; at_seconds is their place in the
  // stream.
  void Gap(std::size_t most_frames, double at_seconds);
  // A song joined after the frames walked (a tag or frames of another format between): its
  // frames repeat the format from its own first frame.
  void Restart();
  // Where the first gap lay after which the next frame carrying the format comes off the
  // period of those before it, by more frames than the gap could hold: frames were lost
  // there. -1 where none did.
  double LostAtSeconds() const { return lost_at_; }

 private:
  std::size_t since_ = 0;    // frames walked since the last that carried the format
  bool seen_ = false;        // one that carried it walked
  std::size_t spacing_ = 0;  // between the last two that carried it
  std::size_t period_ = 0;   // a spacing seen twice running; 0 before
  bool gap_open_ = false;
  std::size_t before_gap_ = 0;  // frames walked since the last that carried it, at the gap
  std::size_t gap_frames_ = 0;
  double gap_at_ = -1;
  double lost_at_ = -1;
};

}  // namespace decodekit
