#include "engine/containers/MatroskaLength.h"

#include <algorithm>
#include <vector>

#include "engine/containers/BlockSpan.h"
#include "engine/containers/OpusBlock.h"
#include "engine/containers/MatroskaWalk.h"

namespace decodekit {

using namespace mkv;

namespace {

// The longest a last frame lasts that a decoder may trim (AAC's 1024 samples at 8000 Hz).
constexpr double kLastFrameSeconds = 0.15;
// How much earlier than its pictures a video's sound may end.
constexpr double kVideoSoundSeconds = 1.0;

// The blocks of the track of most blocks that a run written twice, the bytes from..to, holds:
// what the file held there before the copy, as long as the copy.
std::vector<BlockTime> BlocksIn(const Reading& r, std::uint64_t from, std::uint64_t to) {
  const std::vector<BlockTime>* most = nullptr;
  for (const auto& [track, blocks] : r.blocks) {
    if (!most || blocks.size() > most->size()) most = &blocks;
  }
  std::vector<BlockTime> found;
  if (!most) return found;
  for (const BlockTime& block : *most) {
    if (block.at >= from && block.at < to) found.push_back(block);
  }
  return found;
}

}  // namespace

bool IsMatroskaFile(const std::uint8_t* data, std::size_t size) {
  const MemorySource bytes(data, size);
  Reading r(bytes);
  return IsMatroska(r, size);
}

bool IsMatroskaFile(const ByteSource& file, std::uint64_t within) {
  Reading r(file);
  return IsMatroska(r, within);
}

ContainerLength MatroskaLength(const ByteSource& file) {
  ContainerLength length;
  Reading r(file);
  if (!IsMatroska(r, r.size)) return length;
  const std::uint64_t size = r.size;
  Element header;
  ReadElement(r.bytes, 0, size, header);
  std::uint64_t at = header.body + header.size;
  Element segment;
  // Void and other elements may stand before the segment.
  while (ReadElement(r.bytes, at, size, segment) && segment.id != kSegment) {
    if (segment.unknown_size || segment.size > size - segment.body) return length;
    at = segment.body + segment.size;
  }
  if (segment.id != kSegment) {
    length.cut = true;  // nothing of the segment is there
    return length;
  }
  if (!segment.unknown_size && segment.size > size - segment.body) {
    r.cut = true;
    segment.size = size - segment.body;
  }
  if (segment.unknown_size) segment.size = size - segment.body;
  ReadSegment(r, segment, segment.unknown_size);
  const bool has_sound = std::any_of(r.sound.begin(), r.sound.end(), [](const auto& track) { return track.second; });
  const bool sound_only = has_sound && std::all_of(r.sound.begin(), r.sound.end(), [](const auto& track) { return track.second; });
  double first = 1e300;
  for (const auto& [track, blocks] : r.blocks) {
    for (const BlockTime& block : blocks) first = std::min(first, block.seconds);
  }
  if (r.blocks.empty()) first = 0;
  const double whole = r.duration_ticks > 0 ? std::max(0.0, r.duration_ticks * r.scale_seconds - first) : -1;
  // What the blocks cover, in the track that holds least (the decoder reads one).
  double held = 1e300;
  // An Opus block names its own length, its packets' frames, where a gap may follow it.
  const BlockLength opus_length = [&r](const BlockTime& block) {
    return OpusBlockSeconds(
        [&r, &block](std::uint64_t from, std::uint8_t* out, std::size_t count) {
          return r.bytes.Get(block.at + from, out, count);
        },
        block.size);
  };
  for (const auto& [track, blocks] : r.blocks)
    held = std::min(held, HeldSeconds(blocks, r.opus[track] ? opus_length : BlockLength()));
  // A damaged timestamp may place a block past the end the Info gives.
  if (whole >= 0) held = std::min(held, whole);
  // Runs written twice are left out of the stream the platform decoder reads, which then
  // holds every block once: damage all the same, told with the seconds each run held (by the
  // times of its blocks, or else its bytes at the file's rate), from where the first begins.
  Stretches left_out = r.passed_over;
  left_out.insert(left_out.end(), r.written_twice.begin(), r.written_twice.end());
  std::sort(left_out.begin(), left_out.end());
  if (!r.written_twice.empty()) {
    length.shifted = true;
    const double rate =
        std::max(0.0, held) / double(std::max<std::uint64_t>(1, size - r.first_cluster));
    for (const auto& [from, to] : r.written_twice) {
      // Each block lasting one step of those between them; a pause among them holds none.
      const std::vector<BlockTime> run = BlocksIn(r, from, to);
      const double count = double(run.size());
      length.twice_passed_seconds += run.size() > 1 ? HeldSeconds(run) * count / (count - 1)
                                                    : double(to - from) * rate;
    }
    const std::vector<BlockTime> first_run =
        BlocksIn(r, r.written_twice.front().first, r.written_twice.front().second);
    // A run inside a picture holds no sound block: it begins where the sound before it stands.
    const std::vector<BlockTime> before = BlocksIn(r, 0, r.written_twice.front().first);
    if (!first_run.empty())
      length.missing_from_seconds = std::max(0.0, first_run.front().seconds - first);
    else if (!before.empty())
      length.missing_from_seconds = std::max(0.0, before.back().seconds - first);
    if (!r.passed_over_overflowed) length.resumed = WithStretchesLeftOut(size, left_out);
  }
  if (r.lost) {
    // Damage the walk cannot follow: the file holds what its blocks cover from the first
    // cluster found to the last, and at the least what its Info says, less the most a last
    // frame lasts, which decoders may trim, or, beside pictures, less what a video's sound
    // may end before them.
    const double slack = sound_only ? kLastFrameSeconds : kVideoSoundSeconds;
    if (!left_out.empty() && !r.passed_over_overflowed)
      length.resumed = WithStretchesLeftOut(size, left_out);
    if (!r.blocks.empty()) length.held_seconds = std::max(0.0, held);
    // Blocks found past a place lost whose times go back were written twice (a resumed
    // download), and are read twice.
    for (const auto& [track, blocks] : r.blocks) {
      double repeated = 0;
      double from = -1;
      for (std::size_t i = 1; i < blocks.size(); ++i) {
        const double back = blocks[i - 1].seconds - blocks[i].seconds;
        if (blocks[i].stretch == blocks[i - 1].stretch || back <= 0) continue;
        repeated += back;
        if (from < 0) from = blocks[i - 1].seconds - first;
      }
      if (repeated <= length.repeated_seconds) continue;
      length.repeated_seconds = repeated;
      length.missing_from_seconds = from;
    }
    if (has_sound && whole > slack)
      length.held_seconds = std::max(length.held_seconds, whole - slack);
    return length;
  }
  length.cut = r.cut;
  if (r.blocks.empty()) {
    // Cut before its first sound block: the whole is all that is known.
    if (r.cut && has_sound) length.whole_seconds = whole;
    return length;
  }
  length.held_seconds = std::max(0.0, held);
  if (r.cut) length.whole_seconds = whole;
  // No Duration, zeros where the rest should be: the file was made at its full size, and at
  // the rate of the clusters before them those bytes give the whole.
  const std::uint64_t zeros_at = size - r.unfinished_zeros;
  if (r.cut && whole < 0 && r.unfinished_zeros > 0 && length.held_seconds > 0 &&
      zeros_at > r.first_cluster && r.first_cluster > 0) {
    length.whole_seconds = length.held_seconds * double(size - r.first_cluster) /
                           double(zeros_at - r.first_cluster);
    length.estimated = true;
  }
  return length;
}

}  // namespace decodekit
