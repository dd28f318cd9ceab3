// A PCM file's sound that turns to zeros at a download piece's boundary and stays zeros to the
// end of the file is told, with where the zeros begin; zeros anywhere else, short runs of them,
// a fade that ends in them and a file of silence are not.
#include "engine/decodekit/ZeroTail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kRate = 8000;  // mono 16-bit: 16,000 bytes a second, a piece 1.024 s
constexpr std::size_t kHeader = 44;
constexpr std::size_t kPiece = decodekit::kDownloadPieceBytes;

// A header of bytes that are not zero, then seconds of a 440 Hz tone at half of full scale,
// its gain over time given.
Bytes Tone(
    double seconds, double (*gain)(double) = [](double) { return 1.0; }) {
  Bytes bytes(kHeader, 'h');
  const int frames = int(seconds * kRate);
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const auto v = std::int16_t(std::lround(16000 * gain(t) * std::sin(2 * M_PI * 440 * t)));
    bytes.push_back(std::uint8_t(v & 0xFF));
    bytes.push_back(std::uint8_t((v >> 8) & 0xFF));
  }
  return bytes;
}

Bytes ZeroedFrom(Bytes bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

double ZerosFrom(const Bytes& bytes, std::size_t sound_end) {
  decodekit::PcmSound sound;
  sound.begin = kHeader;
  sound.end = sound_end;
  sound.frame_bytes = 2;
  sound.sample_rate = kRate;
  sound.frame_peak = [](const std::uint8_t* frame) {
    return float(std::abs(int(std::int16_t(frame[0] | frame[1] << 8)))) / 32768.0f;
  };
  return decodekit::ZerosToTheEndFrom(decodekit::MemorySource(bytes.data(), bytes.size()), sound);
}

TEST(ZeroTail, ZerosFromAPiecesBoundaryToTheEndAreToldAndNothingElse) {
  const Bytes tone = Tone(6);  // 96,044 bytes: its last piece's boundary at 81,920
  const double at_third_piece = double(3 * kPiece - kHeader) / 2 / kRate;
  // A fade over the 2 s before the third piece's boundary, to a level of 0.2 % whose samples
  // are not yet zero.
  const Bytes faded = ZeroedFrom(Tone(6,
                                      [](double t) {
                                        const double end = double(3 * kPiece - kHeader) / 2 / kRate;
                                        return std::max(0.002, std::min(1.0, (end - t) / 2));
                                      }),
                                 3 * kPiece);
  Bytes quiet_last = ZeroedFrom(tone, 3 * kPiece);
  quiet_last[3 * kPiece - 2] = 58;
  quiet_last[3 * kPiece - 1] = 0;
  Bytes sound_at_the_end = ZeroedFrom(tone, 3 * kPiece);
  sound_at_the_end.back() = 1;
  // The file's sound, then a chunk after it of 20,000 bytes, zeroed with it or alone.
  Bytes with_chunk = tone;
  with_chunk.insert(with_chunk.end(), 20000, 'c');
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t sound_end;
    double from;  // -1: nothing told
  };
  const Case cases[] = {
      {"the whole tone", tone, tone.size(), -1},
      {"zeros from the third piece on", ZeroedFrom(tone, 3 * kPiece), tone.size(), at_third_piece},
      {"zeros from the first piece on", ZeroedFrom(tone, kPiece), tone.size(),
       double(kPiece - kHeader) / 2 / kRate},
      {"zeros from 2 bytes past the third piece", ZeroedFrom(tone, 3 * kPiece + 2), tone.size(),
       -1},
      {"zeros from 2 bytes before it", ZeroedFrom(tone, 3 * kPiece - 2), tone.size(), -1},
      {"zeros from the third piece, its last sample a quiet one of a zero high byte", quiet_last,
       tone.size(), at_third_piece},
      {"zeros from the third piece, a byte of sound at the end", sound_at_the_end, tone.size(), -1},
      {"zeros from the last piece, less than a piece to the end", ZeroedFrom(tone, 5 * kPiece),
       tone.size(), -1},
      {"a fade that reaches zeros at the third piece", faded, tone.size(), -1},
      {"a file of silence", ZeroedFrom(tone, kHeader), tone.size(), -1},
      {"zeros from the third piece on, through the chunk after the sound",
       ZeroedFrom(with_chunk, 3 * kPiece), tone.size(), at_third_piece},
      {"the chunk after the sound alone zeroed", ZeroedFrom(with_chunk, 6 * kPiece), tone.size(),
       -1},
      // 0.3 s of the sound zeroed, then the chunk: a recording may hold that much silence.
      {"zeros for 0.3 s of the sound, then the chunk", ZeroedFrom(with_chunk, 6 * kPiece),
       6 * kPiece + 4800, -1},
  };
  for (const Case& c : cases) EXPECT_NEAR(ZerosFrom(c.bytes, c.sound_end), c.from, 1e-9) << c.name;
}

}  // namespace
