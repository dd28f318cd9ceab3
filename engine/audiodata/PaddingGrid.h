#pragma once
// Which frames of a constant-bit-rate MPEG audio stream carry a padding byte (a slot of four
// bytes in layer I). At 44.1 kHz and the rates below it a frame's bit rate owes a fraction of
// a byte besides its whole bytes; an encoder pads each frame that brings what it wrote up to
// what the bit rate owes, so the padded frames follow one grid from the first frame to the
// last, of 49 frames at any bit rate of these rates. Frames lost between two walked shift the
// grid for the frames after them, unless a whole period of it went; bytes added between two
// frames, and bytes that stand where frames were, keep it.
#include <cstddef>
#include <vector>

namespace decodekit {

class PaddingGrid {
 public:
  // The grid of a stream of that layer, its frames of samples at kbps and rate Hz; none
  // where its frames need no padding (48 and 32 kHz and theirs), where nothing can show
  // frames lost.
  PaddingGrid(int layer, int samples, int kbps, int rate);

  // The next frame of the stream walked, its bit rate and padding. A frame of another bit
  // rate than the first's ends the grid: the stream's bit rate varies.
  void Frame(int kbps, bool padded);
  // Bytes between the frame walked last and the next that are none of the stream's, which
  // could stand where up to most_frames of its frames were; at_seconds is their place in the
  // stream.
  void Gap(std::size_t most_frames, double at_seconds);
  // A song joined after the frames walked (tags or frames of another format between): its
  // frames begin a grid of their own.
  void Restart();
  // The walk ended: frames after the last gap are all there are.
  void End();
  // Where the first gap lay whose frames after it leave the grid of those before it, though
  // each side keeps one, as no bytes there could hold in place: frames were lost there. -1
  // where none did.
  double LostAtSeconds() const { return lost_at_; }
  // Whether the stream has a grid still: one bit rate, and frames that pad.
  bool Active() const { return period_ > 0; }

 private:
  void Judge();
  bool Fits(const std::vector<bool>& before, std::size_t skipped,
            const std::vector<bool>& after) const;

  unsigned owed_ = 0;    // of a slot each frame, in 1/period_ of a slot
  unsigned period_ = 0;  // 0: no grid
  int kbps_ = 0;
  bool first_seen_ = false;
  std::vector<bool> before_;  // the padding of the frames before the gap judged next
  std::vector<bool> after_;
  bool gap_open_ = false;
  std::size_t gap_frames_ = 0;
  double gap_at_ = -1;
  double lost_at_ = -1;
};

}  // namespace decodekit
