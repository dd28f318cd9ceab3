#include "engine/containers/AmrFrames.h"

#include <algorithm>
#include <cstring>

namespace decodekit {

namespace {

constexpr double kFrameSeconds = 0.02;

// The bytes after the header byte of each frame type; -1 for the types no encoder writes.
// Type 15 is "no data": a frame of its header alone, while the sender was silent.
constexpr int kNarrowBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};
constexpr int kWideBytes[16] = {17, 23, 32, 36, 40, 46, 50, 58, 60, 5, -1, -1, -1, -1, 0, 0};

const char kNarrowMagic[] = "#!AMR\n";
const char kWideMagic[] = "#!AMR-WB\n";

// Good headers in a row at which a walk that lost its step takes it up again: any byte passes
// as a header about one time in twelve, four in a row about once in twenty thousand, and only
// where each lands where the one before ends.
constexpr int kResyncFrames = 4;

// The fewest bytes of a frame that carries sound (AMR-NB's lowest rate, header included).
constexpr std::size_t kSmallestFrameBytes = 13;

bool Opens(const std::uint8_t* data, std::size_t size, const char* magic) {
  const std::size_t length = std::strlen(magic);
  return size >= length && std::memcmp(data, magic, length) == 0;
}

// The whole frame's bytes at the header byte, or 0 where it is no header: a padding bit set,
// or a frame type no encoder writes.
std::size_t FrameBytes(std::uint8_t header, const int* sizes) {
  if ((header & 0x83) != 0) return 0;
  const int bytes = sizes[(header >> 3) & 0xF];
  return bytes < 0 ? 0 : std::size_t(bytes) + 1;
}

// A run of kResyncFrames good headers from at, each of a frame its encoder marked good (its
// quality bit), the last within the file.
bool StepFoundAt(const std::uint8_t* data, std::size_t size, std::size_t at, const int* sizes) {
  for (int n = 0; n < kResyncFrames; ++n) {
    if (at >= size || (data[at] & 0x04) == 0) return false;
    const std::size_t bytes = FrameBytes(data[at], sizes);
    if (bytes == 0 || bytes > size - at) return false;
    at += bytes;
  }
  return true;
}

// A zero byte reads as the header of a frame the encoder marked bad: zeros there and after it
// are a hole or padding, never a frame of the stream.
bool ZerosAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
  const std::size_t end = std::min(size, at + kSmallestFrameBytes);
  for (std::size_t i = at; i < end; ++i)
    if (data[i] != 0) return false;
  return true;
}

}  // namespace

bool IsAmrFile(const std::uint8_t* data, std::size_t size) {
  return Opens(data, size, kNarrowMagic) || Opens(data, size, kWideMagic);
}

ContainerLength AmrFramesLength(const std::uint8_t* data, std::size_t size) {
  ContainerLength length;
  if (!IsAmrFile(data, size)) return length;
  const bool wide = Opens(data, size, kWideMagic);
  const int* sizes = wide ? kWideBytes : kNarrowBytes;
  std::size_t at = std::strlen(wide ? kWideMagic : kNarrowMagic);
  std::size_t frames = 0;
  while (at < size) {
    const std::size_t bytes = ZerosAt(data, size, at) ? 0 : FrameBytes(data[at], sizes);
    if (bytes > 0 && bytes <= size - at) {
      ++frames;
      at += bytes;
      continue;
    }
    // A good header whose frame runs past the end, with good frames before it: the file was
    // cut inside that frame.
    if (bytes > 0 && frames > 0) {
      length.cut = true;
      break;
    }
    // Damage, or bytes after the stream (tags, stray bytes): the stream goes on where a run of
    // good headers begins, or ends here when none does.
    std::size_t next = at + 1;
    while (next < size && !StepFoundAt(data, size, next, sizes)) ++next;
    at = next;
  }
  length.held_seconds = double(frames) * kFrameSeconds;
  return length;
}

}  // namespace decodekit
