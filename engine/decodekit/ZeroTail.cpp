#include "engine/decodekit/ZeroTail.h"

#include <algorithm>
#include <vector>

namespace decodekit {

namespace {

// Shorter runs of zeros a recording may hold; a download stopped leaves them longer.
constexpr double kLeastZeroSeconds = 0.5;
// The stretch right before the zeros that must hold sound: at least a tenth of the loudest
// the sound holds before it. A fade ends far quieter.
constexpr double kSoundBeforeSeconds = 0.05;
constexpr float kSoundBeforeShare = 0.1f;

// Where the bytes turn to zeros that run to the end: just past the last byte that is not zero.
std::uint64_t ZerosBegin(const ByteSource& file) {
  constexpr std::size_t kWindow = 64 * 1024;
  std::vector<std::uint8_t> window(kWindow);
  for (std::uint64_t end = file.Size(); end > 0;) {
    const std::uint64_t from = end > kWindow ? end - kWindow : 0;
    const std::size_t count = std::size_t(end - from);
    if (file.Read(from, window.data(), count) != count) return file.Size();
    for (std::size_t i = count; i > 0; --i) {
      if (window[i - 1] != 0) return from + i;
    }
    end = from;
  }
  return 0;
}

// The loudest sample of the whole frames in [from, to) of the file.
float Peak(const ByteSource& file, const PcmSound& sound, std::uint64_t from, std::uint64_t to) {
  constexpr std::uint64_t kFramesAtOnce = 16 * 1024;
  float peak = 0;
  std::vector<std::uint8_t> bytes;
  for (std::uint64_t at = from; at + sound.frame_bytes <= to;) {
    const std::uint64_t frames = std::min(kFramesAtOnce, (to - at) / sound.frame_bytes);
    bytes.resize(std::size_t(frames * sound.frame_bytes));
    if (file.Read(at, bytes.data(), bytes.size()) != bytes.size()) return peak;
    for (std::size_t f = 0; f < frames; ++f)
      peak = std::max(peak, sound.frame_peak(bytes.data() + f * sound.frame_bytes));
    at += frames * sound.frame_bytes;
  }
  return peak;
}

}  // namespace

double ZerosToTheEndFrom(const ByteSource& file, const PcmSound& sound) {
  if (sound.frame_bytes == 0 || !(sound.sample_rate > 0) || !sound.frame_peak) return -1;
  const std::uint64_t size = file.Size();
  const std::uint64_t end = std::min(sound.end, size);
  // The piece's boundary the zeros begin at: the bytes before it may end in a sample's own
  // zero bytes (the high byte of a quiet one), never in a whole frame of them.
  const std::uint64_t after = ZerosBegin(file);
  const std::uint64_t zeros = PieceBoundaryFrom(after);
  if (zeros - after >= sound.frame_bytes || zeros <= sound.begin || zeros >= end ||
      size - zeros < kDownloadPieceBytes)
    return -1;
  const double bytes_per_second = double(sound.frame_bytes) * sound.sample_rate;
  if (double(end - zeros) / bytes_per_second < kLeastZeroSeconds) return -1;
  // The frames before the zeros: those right before them, and all of them.
  const std::uint64_t frame = (zeros - sound.begin) / sound.frame_bytes;
  const std::uint64_t frames_before = std::uint64_t(kSoundBeforeSeconds * sound.sample_rate);
  if (frame < frames_before) return -1;
  const std::uint64_t last = sound.begin + frame * sound.frame_bytes;
  const float right_before = Peak(file, sound, last - frames_before * sound.frame_bytes, last);
  if (right_before <= 0 || right_before < kSoundBeforeShare * Peak(file, sound, sound.begin, last))
    return -1;
  return double(frame) / sound.sample_rate;
}

}  // namespace decodekit
