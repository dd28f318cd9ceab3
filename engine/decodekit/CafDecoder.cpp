#include "engine/decodekit/CafDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/containers/CafPackets.h"
#include "engine/audiodata/DecodeLimits.h"
#include "engine/decodekit/WavFormat.h"
#include "engine/decodekit/ZeroTail.h"

namespace decodekit {
namespace {

constexpr std::size_t kFileHeader = 8;
constexpr std::size_t kChunkHeader = 12;
constexpr std::size_t kDescription = 32;
constexpr std::uint32_t kFloatFlag = 1;
constexpr std::uint32_t kLittleEndianFlag = 2;
// The format tags our sample reader takes them as.
constexpr int kPcm = 1;
constexpr int kFloat = 3;
constexpr int kALaw = 6;
constexpr int kULaw = 7;

std::uint64_t Big(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
  return value;
}

struct CafFormat {
  WavFormat wav;
  bool big_endian = true;
  bool signed_bytes = false;  // 8-bit PCM, signed here and unsigned in a WAV
};

CafFormat ParseDescription(const std::uint8_t* d) {
  std::uint64_t rate_bits = Big(d, 8);
  double rate = 0;
  std::memcpy(&rate, &rate_bits, sizeof rate);
  const std::string id(reinterpret_cast<const char*>(d + 8), 4);
  const std::uint32_t flags = std::uint32_t(Big(d + 12, 4));
  const std::uint64_t packet_bytes = Big(d + 16, 4);
  const std::uint64_t packet_frames = Big(d + 20, 4);
  const std::uint64_t channels = Big(d + 24, 4);
  const std::uint64_t bits = Big(d + 28, 4);
  if (!(rate >= 1 && rate < 1e9) || std::fabs(rate - std::round(rate)) > 1e-6)
    throw InvalidSampleRate("CAF: sample rate of " + std::to_string(rate));
  if (channels == 0 || channels > std::uint64_t(kMaxChannels))
    throw InvalidHeader("CAF: " + std::to_string(channels) + " channels");
  CafFormat f;
  f.wav.channels = long(channels);
  f.wav.sample_rate = long(std::lround(rate));
  CheckStreamFormat("CAF", f.wav.channels, f.wav.sample_rate);
  if (id == "lpcm") {
    f.wav.encoding = (flags & kFloatFlag) ? kFloat : kPcm;
    f.big_endian = (flags & kLittleEndianFlag) == 0;
    f.signed_bytes = bits == 8;
  } else if (id == "ulaw" || id == "alaw") {
    f.wav.encoding = id == "ulaw" ? kULaw : kALaw;
  } else {
    throw ForeignEncoding("CAF: encoding " + id);  // another decoder's, if any
  }
  f.wav.bits = int(std::min<std::uint64_t>(bits, 64));
  f.wav.block_align = std::size_t(std::min<std::uint64_t>(packet_bytes, 1 << 20));
  const bool ours = f.wav.encoding == kPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                    : f.wav.encoding == kFloat ? (bits == 32 || bits == 64)
                                               : bits == 8;
  if (!ours) throw ForeignEncoding("CAF: sample size of " + std::to_string(bits) + " bits");
  if (packet_frames != 1 || f.wav.block_align != std::size_t(channels * (bits / 8)))
    throw InvalidHeader("CAF: packets of " + std::to_string(packet_bytes) + " bytes do not match " +
                        std::to_string(channels) + " channels of " + std::to_string(bits) +
                        " bits");
  return f;
}

// One sample in the order our sample reader takes.
float ReadSample(const std::uint8_t* p, const CafFormat& f) {
  const std::size_t bytes = std::size_t(f.wav.bits / 8);
  std::uint8_t little[8];
  for (std::size_t i = 0; i < bytes; ++i) little[i] = f.big_endian ? p[bytes - 1 - i] : p[i];
  if (f.signed_bytes) little[0] ^= 0x80;
  return ReadWavSample(little, f.wav);
}

// A file of packets (ALAC) goes on to the platform decoder with what its packet table says
// it holds in the file, and whole where it is cut, for that decoder's output to be held
// against; one whose table does not add up is refused here.
[[noreturn]] void HandOnPackets(const ForeignEncoding& foreign, const std::uint8_t* data,
                                std::size_t size) {
  CafPackets packets;
  if (!ReadCafPackets(MemorySource(data, size), packets) || packets.format != "alac") throw foreign;
  if (!packets.fault.empty()) throw InvalidHeader("CAF: " + packets.fault);
  ForeignEncoding handed_on(foreign.what());
  handed_on.held_seconds = double(packets.HeldFrames()) / packets.sample_rate;
  // Told only of a cut, as an M4A's tables are: an undamaged file's table is its held measure.
  if (packets.has_table && packets.cut)
    handed_on.whole_seconds = double(packets.WholeFrames()) / packets.sample_rate;
  handed_on.cut = packets.cut;
  // A file joined after it, which the platform decoder does not read on to: its sound is told
  // as held apart, and its cut as the file's.
  CafPackets joined;
  if (packets.joined_at > 0 &&
      ReadCafPackets(MemorySource(data + packets.joined_at, size - packets.joined_at), joined) &&
      joined.fault.empty()) {
    handed_on.cut = joined.cut;
    if (joined.HeldFrames() > 0) {
      handed_on.held_apart = true;
      handed_on.held_apart_seconds = double(joined.HeldFrames()) / joined.sample_rate;
      handed_on.held_seconds += handed_on.held_apart_seconds;
    }
  }
  handed_on.pauses_timed = true;  // the table times every packet
  throw handed_on;
}

void DecodeSamples(const std::uint8_t* data, std::size_t size, DecodedAudio& out) {
  if (size < kFileHeader || std::memcmp(data, "caff", 4) != 0)
    throw std::runtime_error("CAF: not a Core Audio Format file");
  if (Big(data + 4, 2) != 1)
    throw InvalidHeader("CAF: file version " + std::to_string(Big(data + 4, 2)));
  bool have_format = false;
  CafFormat format;
  std::size_t audio_at = 0;
  std::uint64_t declared = 0;  // the audio bytes the data chunk declares
  std::size_t present = 0;
  bool have_data = false;
  bool size_known = true;
  for (std::size_t at = kFileHeader; at + kChunkHeader <= size;) {
    const std::uint8_t* chunk = data + at;
    const std::uint64_t chunk_size = Big(chunk + 4, 8);
    const std::size_t body = at + kChunkHeader;
    const std::size_t left = size - body;
    if (std::memcmp(chunk, "desc", 4) == 0) {
      if (left < kDescription || chunk_size < kDescription)
        throw InvalidHeader("CAF: description chunk cut short");
      format = ParseDescription(data + body);
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Its first four bytes count the edits; a size of all ones runs to the end.
      if (left < 4) throw InvalidHeader("CAF: data chunk cut short");
      size_known = chunk_size != ~std::uint64_t(0);
      declared = size_known ? (chunk_size >= 4 ? chunk_size - 4 : 0) : left - 4;
      audio_at = body + 4;
      present = std::size_t(std::min<std::uint64_t>(declared, left - 4));
      have_data = true;
      if (!size_known) break;
    }
    if (chunk_size > left) break;  // a chunk cut short ends the walk
    at = body + std::size_t(chunk_size);
  }
  if (!have_format) throw InvalidHeader("CAF: no description chunk");
  if (!have_data) throw InvalidHeader("CAF: no data chunk");
  const std::size_t frame_bytes = format.wav.block_align;
  const std::size_t frames = present / frame_bytes;
  if (size_known)
    out.announced_frames = std::int64_t(std::min<std::uint64_t>(declared / frame_bytes, INT64_MAX));
  const std::size_t channels = std::size_t(format.wav.channels);
  const std::size_t count = frames * channels;
  if (count > kMaxDecodedSamples)
    throw InvalidHeader("CAF: data chunk is longer than the supported maximum");
  SetOrCheckFormat("CAF", out, format.wav.channels, format.wav.sample_rate);
  CheckSampleCount(out, count);
  out.samples.resize(count);
  const std::size_t step = std::size_t(format.wav.bits / 8);
  for (std::size_t s = 0; s < count; ++s)
    out.samples[s] = ReadSample(data + audio_at + s * step, format);
  RequireAudio("CAF", out);
  // A file made at its full size and stopped, as a WAV can be.
  PcmSound sound;
  sound.begin = audio_at;
  sound.end = audio_at + frames * frame_bytes;
  sound.frame_bytes = frame_bytes;
  sound.sample_rate = double(format.wav.sample_rate);
  sound.frame_peak = [&format, channels, step](const std::uint8_t* frame) {
    float peak = 0;
    for (std::size_t c = 0; c < channels; ++c)
      peak = std::max(peak, std::abs(ReadSample(frame + c * step, format)));
    return peak;
  };
  out.zeros_from_seconds = ZerosToTheEndFrom(MemorySource(data, size), sound);
}

}  // namespace

void CafDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  try {
    DecodeSamples(data, size, out);
  } catch (const ForeignEncoding& foreign) {
    HandOnPackets(foreign, data, size);
  }
}

}  // namespace decodekit
