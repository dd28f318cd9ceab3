#pragma once
// A WAV file's format chunk: what its audio bytes hold and how they are measured.
#include <cstddef>
#include <cstdint>

namespace decodekit {

struct WavFormat {
  int encoding = 0;  // the format tag; an extensible format's sub-format
  long channels = 0;
  long sample_rate = 0;
  int bits = 0;
  std::size_t block_align = 0;
  int coefficients = 0;  // Microsoft ADPCM's predictor pairs, from its format chunk
};

// The format chunk's body of size bytes. Throws InvalidHeader for a chunk too short or a
// format no decoder could read, std::runtime_error for a sample size our reader lacks.
WavFormat ParseWavFormat(const std::uint8_t* body, std::size_t size);

// Our reader decodes it: integer PCM, IEEE float, and u-law and A-law of a byte a sample.
bool WavDecodes(const WavFormat& f);

bool SameWavFormat(const WavFormat& a, const WavFormat& b);

// The seconds that bytes of f's audio play: whole frames of a format our reader decodes,
// whole blocks of a block codec of a fixed number of frames a block (IMA and Microsoft ADPCM,
// GSM 6.10); -1 for any other encoding.
double WavSecondsIn(const WavFormat& f, std::uint64_t bytes);

// The seconds of one block: a frame of ours, a codec block; -1 where WavSecondsIn gives -1.
double WavBlockSeconds(const WavFormat& f);

// The bytes of the whole blocks from p on, of the bytes given, that hold f's audio as far as
// a block codec's fixed fields show: an ADPCM block's headers, a GSM frame's pitch lags.
// Stray bytes are not such blocks. For any other encoding, all the bytes.
std::size_t WavBlockBytesHeld(const WavFormat& f, const std::uint8_t* p, std::size_t bytes);

// One sample of f's audio from p on, of a format our reader decodes, as -1..1.
float ReadWavSample(const std::uint8_t* p, const WavFormat& f);

}  // namespace decodekit
