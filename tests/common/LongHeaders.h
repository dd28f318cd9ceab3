#pragma once
// Small files whose headers announce a length, one per format that announces it: a few
// hundred bytes that claim hours, for the checks made before anything is decoded.
#include <cstdint>
#include <string>
#include <vector>

namespace longheaders {

// Fields wider than the value (up to 12 bytes) get zeros above its 8 bytes: a shift by 64 or
// more is undefined, not zero.
inline char ByteOf(std::uint64_t v, int i) { return i < 8 ? char((v >> (8 * i)) & 0xFF) : char(0); }
inline void PutLe(std::vector<char>& b, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(ByteOf(v, i));
}
inline void PutBe(std::vector<char>& b, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(ByteOf(v, i));
}
inline void PutText(std::vector<char>& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
inline std::vector<char> Padded(std::vector<char> b, std::size_t size = 1024) {
  if (b.size() < size) b.resize(size, 0);
  return b;
}

// 16-bit PCM whose data chunk declares the frames, over a body of body_frames of silence.
inline std::vector<char> Wav(int rate, int channels, std::uint64_t frames, std::uint32_t body_frames = 4410) {
  std::vector<char> b;
  const std::uint32_t body = body_frames * 2u * std::uint32_t(channels);
  PutText(b, "RIFF");
  PutLe(b, 36 + body, 4);
  PutText(b, "WAVEfmt ");
  PutLe(b, 16, 4);
  PutLe(b, 1, 2);
  PutLe(b, std::uint64_t(channels), 2);
  PutLe(b, std::uint64_t(rate), 4);
  PutLe(b, std::uint64_t(rate) * 2 * std::uint64_t(channels), 4);
  PutLe(b, 2 * std::uint64_t(channels), 2);
  PutLe(b, 16, 2);
  PutText(b, "data");
  PutLe(b, frames * 2 * std::uint64_t(channels), 4);
  b.resize(b.size() + body, 0);
  return b;
}

// The stream information block alone, with the total of samples per channel.
inline std::vector<char> Flac(int rate, int channels, std::uint64_t frames) {
  std::vector<char> b;
  PutText(b, "fLaC");
  PutBe(b, 0x80000022, 4);  // the last metadata block: stream information, 34 bytes
  PutBe(b, 4096, 2);
  PutBe(b, 4096, 2);
  PutBe(b, 0, 3);
  PutBe(b, 0, 3);
  PutBe(b, std::uint64_t(rate) << 44 | std::uint64_t(channels - 1) << 41 | std::uint64_t(15) << 36 | frames, 8);
  b.resize(b.size() + 16, 0);  // the MD5 signature
  return Padded(b);
}

// One block header of 16-bit samples; rate_index into WavPack's table (9: 44100 Hz).
inline std::vector<char> WavPack(int rate_index, bool mono, std::uint64_t frames) {
  std::vector<char> b;
  PutText(b, "wvpk");
  PutLe(b, 24, 4);
  PutLe(b, 0x410, 2);
  b.push_back(0);
  b.push_back(char(frames >> 32));
  PutLe(b, frames & 0xFFFFFFFF, 4);
  PutLe(b, 0, 4);
  PutLe(b, 0, 4);
  PutLe(b, std::uint64_t(rate_index) << 23 | (mono ? 4 : 0) | 1, 4);
  PutLe(b, 0, 4);
  return Padded(b);
}

// A stream version 8 file: its stream header packet; rate_index 0 is 44100 Hz.
inline std::vector<char> Musepack(int rate_index, int channels, std::uint64_t frames) {
  std::vector<char> samples;
  for (int shift = 63; shift > 0; shift -= 7)
    if (frames >> shift) samples.push_back(char(0x80 | ((frames >> shift) & 0x7F)));
  samples.push_back(char(frames & 0x7F));
  std::vector<char> b;
  PutText(b, "MPCKSH");
  b.push_back(char(2 + 1 + 4 + 1 + samples.size() + 1 + 2));
  PutLe(b, 0, 4);  // check sum
  b.push_back(8);
  b.insert(b.end(), samples.begin(), samples.end());
  b.push_back(0);  // no silence at the start
  b.push_back(char(rate_index << 5 | 31));
  b.push_back(char((channels - 1) << 4 | 1));
  return Padded(b);
}

// Two frames of MPEG 1 layer 3 at 128 kbps, 44100 Hz stereo, the first carrying a Xing
// frame count.
inline std::vector<char> Mp3(std::uint32_t frames) {
  constexpr int kFrameBytes = 417;
  std::vector<char> b;
  for (int frame = 0; frame < 2; ++frame) {
    const std::size_t start = b.size();
    PutBe(b, 0xFFFB9000, 4);
    if (frame == 0) {
      b.resize(start + 36, 0);
      PutText(b, "Xing");
      PutBe(b, 1, 4);
      PutBe(b, frames, 4);
    }
    b.resize(start + kFrameBytes, 0);
  }
  return b;
}

// Frames of MPEG 2.5 layer 3 at 8000 Hz mono without a frame count, the cheapest there are
// (72 bytes for 72 ms at 8 kbps), one in sixteen at 16 kbps: hours in a few MB, and of no
// single bit rate, so that only a count of its frames tells its length: the frames of
// seconds, less a part of a frame.
inline std::vector<char> Mp3OfVaryingRate(double seconds) {
  std::vector<char> b;
  const long frames = long(seconds * 8000 / 576);
  for (long frame = 0; frame < frames; ++frame) {
    const bool faster = frame % 16 == 5;
    const std::size_t start = b.size();
    PutBe(b, faster ? 0xFFE328C0 : 0xFFE318C0, 4);
    b.resize(start + (faster ? 144 : 72), 0);
  }
  return b;
}

// Sets the checksum of the whole Ogg page at start, which readers check before they trust it.
inline void SetOggChecksum(std::vector<char>& b, std::size_t start) {
  const std::size_t segments = std::uint8_t(b[start + 26]);
  std::size_t length = 27 + segments;
  for (std::size_t i = 0; i < segments; ++i) length += std::uint8_t(b[start + 27 + i]);
  for (std::size_t i = 22; i < 26; ++i) b[start + i] = 0;
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= std::uint32_t(std::uint8_t(b[start + i])) << 24;
    for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) b[start + 22 + std::size_t(i)] = ByteOf(crc, i);
}

// An Ogg page of one packet.
inline void OggPage(std::vector<char>& b, int type, std::uint64_t granule, std::uint32_t sequence,
                    const std::vector<char>& packet) {
  const std::size_t start = b.size();
  PutText(b, "OggS");
  b.push_back(0);
  b.push_back(char(type));
  PutLe(b, granule, 8);
  PutLe(b, 0x5eed, 4);
  PutLe(b, sequence, 4);
  PutLe(b, 0, 4);
  b.push_back(1);
  b.push_back(char(packet.size()));
  b.insert(b.end(), packet.begin(), packet.end());
  SetOggChecksum(b, start);
}

// An identification page and a last page whose granule position gives the length.
inline std::vector<char> Ogg(bool opus, int rate, int channels, std::uint64_t granule) {
  std::vector<char> id;
  if (opus) {
    PutText(id, "OpusHead");
    id.push_back(1);
    id.push_back(char(channels));
    PutLe(id, 312, 2);
    PutLe(id, std::uint64_t(rate), 4);
    PutLe(id, 0, 3);
  } else {
    PutText(id, std::string("\x01vorbis", 7));
    PutLe(id, 0, 4);
    id.push_back(char(channels));
    PutLe(id, std::uint64_t(rate), 4);
    PutLe(id, 0, 12);
    id.push_back(char(0xB8));
    id.push_back(1);
  }
  std::vector<char> b;
  OggPage(b, 2, 0, 0, id);
  b.resize(b.size() + 512, 0);
  OggPage(b, 4, granule, 1, std::vector<char>(16, 0));
  return b;
}

// AIFF of 16-bit samples at 44100 Hz whose common chunk announces the frames.
inline std::vector<char> Aiff(int channels, std::uint32_t frames) {
  std::vector<char> b;
  PutText(b, "FORM");
  PutBe(b, 4 + 26 + 16 + 64, 4);
  PutText(b, "AIFFCOMM");
  PutBe(b, 18, 4);
  PutBe(b, std::uint64_t(channels), 2);
  PutBe(b, frames, 4);
  PutBe(b, 16, 2);
  PutBe(b, 0x400E, 2);  // 44100 as an 80-bit extended value
  PutBe(b, 0xAC44000000000000ull, 8);
  PutText(b, "SSND");
  PutBe(b, 8 + 64, 4);
  PutBe(b, 0, 8);
  b.resize(b.size() + 64, 0);
  return b;
}

}  // namespace longheaders
