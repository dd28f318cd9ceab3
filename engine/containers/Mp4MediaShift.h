#pragma once
// A range of an MP4 file's one media data box written twice (a resumed download) or missing:
// every box after it stands that many bytes from where the media data box's size puts it, and
// every sample after it as far from where the tables place it. The boxes that follow, found
// whole to the end of the file, say how many bytes; where the range lies, the repeat itself,
// or the first sample whose bytes stop looking like the file's earlier samples at the place
// the tables give and begin to at the shifted place. The stream handed to the platform decoder
// puts the media data back in place, so that only the samples the range touched are lost.
#include <cstdint>
#include <vector>

#include "engine/containers/ByteSource.h"
#include "engine/containers/Mp4TopLevel.h"
#include "engine/containers/Mp4Track.h"
#include "engine/containers/ResumedStream.h"

namespace decodekit {
namespace mp4 {

// The farthest the boxes after the media data are looked for, either way.
constexpr std::uint64_t kMostShiftBytes = 8u << 20;

struct MediaShift {
  // Bytes written twice (more than 0) or missing (less); 0 where no shift was found.
  std::int64_t bytes = 0;
  // The media data box's body, by its size: where the tables place samples.
  std::uint64_t body_at = 0;
  std::uint64_t body_end = 0;
};

// The shift of the boxes after mdat, the file's one media data box, where what follows it by
// its size is no box a writer gives while a chain of whole boxes to the end of the file stands
// a few bytes before or after.
MediaShift FindMediaShift(const ByteSource& file, const TopBox& mdat);

// The samples of a track's own table in the order of the file; none where they are of one
// size (raw PCM, no framing to look at) or more than a measure holds.
std::vector<PlacedSample> SamplesOfTable(const Track& track);

// The file put back in place, and what the range cost.
struct MediaRepair {
  ResumedStream stream;  // empty where the place could not be found
  // Where the range lies, in ticks of the track whose samples were given (the table's
  // samples), or as a share of the media data's bytes where none were (share >= 0).
  double from_ticks = -1;
  double from_share = -1;
  // The ticks of the samples the range made undecodable (a range missing), or of those written
  // twice and passed over; or the share of the media data's bytes, where no samples were given.
  double ticks = 0;
  double share = 0;
  bool written_twice = false;
};

// The stream that puts every sample after the range back where the tables place it. samples:
// the sound track's, by its table or its fragments' runs, in the order of the file; empty
// where none are known. A range missing is placed by them alone, with zeros in its place; a
// range written twice by its repeat where the bytes show it, else by them.
MediaRepair RepairMediaShift(const ByteSource& file, const MediaShift& shift,
                             const std::vector<PlacedSample>& samples);

// The file read through the pieces of a stream.
class PiecedSource : public ByteSource {
 public:
  PiecedSource(const ByteSource& file, const ResumedStream& stream);
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override;

 private:
  const ByteSource& file_;
  const ResumedStream& stream_;
  std::uint64_t size_ = 0;
};

}  // namespace mp4
}  // namespace decodekit
