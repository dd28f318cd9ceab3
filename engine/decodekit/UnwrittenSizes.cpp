/*
 * Compares declared sizes with the values stream writers leave, using the caller's numbers alone.
 */
#include "engine/decodekit/UnwrittenSizes.h"

namespace decodekit {

namespace {

constexpr std::uint64_t kWavStreamBytes = 0x7FFFF000u;
constexpr std::uint64_t kAiffStreamBytes = 0x7F000000u;
constexpr std::uint64_t kNear4GiB = 0xFFFFF000u;

}  // namespace

bool WavSizeUnwritten(std::uint64_t declared, std::uint64_t block_align, std::uint64_t present) {
  if (declared == 0 || declared >= kNear4GiB) return true;
  // A block of 0 is ruled out before the division. Blocks of 6 bytes make the placeholder
  // 2147479548, not 2147479552.
  return block_align > 0 && declared > present &&
         declared == kWavStreamBytes / block_align * block_align;
}

bool Ds64SizeUnwritten(std::uint64_t declared) { return declared == 0; }

bool AiffFramesUnwritten(std::uint64_t frames, std::uint64_t frame_bytes,
                         std::uint64_t file_bytes) {
  if (frames == 0) return true;
  // Once frames equals the quotient, the product below cannot overflow.
  return frame_bytes > 0 && frames == kAiffStreamBytes / frame_bytes &&
         frames * frame_bytes > file_bytes;
}

}  // namespace decodekit
