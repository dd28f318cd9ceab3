#pragma once
// What a FLAC stream's bytes say of its frames before any is decoded.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace decodekit {

// The first sample of the frame whose header starts at `at`, -1 where no whole header of a
// sound checksum is there. A stream of fixed blocks numbers its frames, of fixed_block samples
// each (0 when its stream information gives no one size).
std::int64_t FlacFrameStartSample(const std::uint8_t* data, std::size_t size, std::size_t at,
                                  std::uint64_t fixed_block);

// The frame of size bytes at frame, alone (an MP4 sample): its header passes its CRC-8 and the
// whole its CRC-16, which the frame's last two bytes carry.
bool FlacFramePassesItsChecks(const std::uint8_t* frame, std::size_t size);

// Where the first frame starts: past an ID3v2 tag, "fLaC" and the metadata blocks. -1 where
// that is not all there.
std::int64_t FlacFirstFrameAt(const std::uint8_t* data, std::size_t size);

// The samples a stream holds of the total its stream information gives, its first frame
// numbered from first_sample (-1 when unknown). A copy cut from a stream's front keeps the
// source's total, and its frames their numbers: it holds the total less the samples before
// its first. A first number at or past the total says nothing to trust: the total stands.
std::uint64_t FlacSamplesHeld(std::uint64_t total, std::int64_t first_sample);

// A stream that opens in a file's bytes: where its "fLaC" stands, its format and the samples
// it holds by its stream information (FlacSamplesHeld), -1 where that gives no total.
struct FlacStreamStart {
  std::size_t at = 0;
  int channels = 0;
  long sample_rate = 0;
  std::int64_t samples = -1;
};

// The streams that open in [from, size): a file joined after another (`cat a.flac b.flac`),
// told by "fLaC" and a stream information block of its own length.
std::vector<FlacStreamStart> FindFlacStreams(const std::uint8_t* data, std::size_t size, std::size_t from);

}  // namespace decodekit
