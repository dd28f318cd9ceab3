#include "engine/decodekit/MusepackDecoder.h"

#include <mpc/mpcdec.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/decodekit/MemoryReader.h"

namespace decodekit {
namespace {

MemoryReader& Source(mpc_reader* r) { return *static_cast<MemoryReader*>(r->data); }

mpc_int32_t ReadCb(mpc_reader* r, void* ptr, mpc_int32_t size) {
  if (size <= 0) return 0;
  return mpc_int32_t(Source(r).Read(ptr, std::size_t(size)));
}

mpc_bool_t SeekCb(mpc_reader* r, mpc_int32_t offset) {
  return Source(r).Seek(offset, SEEK_SET) ? MPC_TRUE : MPC_FALSE;
}

mpc_int32_t TellCb(mpc_reader* r) { return mpc_int32_t(Source(r).Tell()); }
mpc_int32_t SizeCb(mpc_reader* r) { return mpc_int32_t(Source(r).Size()); }
mpc_bool_t CanSeekCb(mpc_reader*) { return MPC_TRUE; }

struct DemuxDeleter {
  void operator()(mpc_demux* d) const { mpc_demux_exit(d); }
};

// The stream's own evidence of damage, frame by frame. A frame whose bits were damaged is
// read out of step, and so are the frames after it in its packet (SV8), until the decoder
// finds no frame where it looks: the packet where decoding failed, and a packet whose frames
// did not end where the next packet begins (its header and up to a byte of padding apart),
// are suspect. An SV7 frame stands alone: the last two frames before a failure.
class PacketSteps {
 public:
  explicit PacketSteps(bool packets) : packets_(packets) {}

  // A frame decoded that moved the stream's position by moved bits, before its samples join
  // out.
  void Frame(const mpc_frame_info& frame, std::int64_t moved, DecodedAudio& out) {
    const std::int64_t at = Decoded(out);
    if (packets_ && frame.is_key_frame) {
      // The header of the packet it opens, and the padding of the one before.
      const std::int64_t between = moved - frame.bits;
      if (packet_start_ >= 0 && (between < kLeastHeaderBits || between > kMostHeaderBits))
        out.suspect_spans.emplace_back(packet_start_, at);
      packet_start_ = at;
    }
    last_start_ = previous_start_;
    previous_start_ = at;
  }

  void Failed(DecodedAudio& out) const {
    const std::int64_t from = packets_ && packet_start_ >= 0 ? packet_start_ : last_start_;
    out.suspect_spans.emplace_back(std::max<std::int64_t>(0, from), Decoded(out));
  }

 private:
  static std::int64_t Decoded(const DecodedAudio& out) {
    return std::int64_t(out.samples.size()) / std::max(1, out.channel_count);
  }
  // A packet's key and size take 3 to 11 bytes.
  static constexpr std::int64_t kLeastHeaderBits = 24;
  static constexpr std::int64_t kMostHeaderBits = 11 * 8 + 7;

  bool packets_;
  std::int64_t packet_start_ = -1;
  std::int64_t previous_start_ = 0;  // of the last frame decoded
  std::int64_t last_start_ = 0;      // of the frame before it
};

// An SV8 stream's header packets, from after its magic to its first audio packet: each a
// two-letter key and its size (an EBML-like number of 7 bits a byte, the key and size counted).
constexpr char kMagic[] = "MPCK";
constexpr std::size_t kMostHeaderPackets = 64;

// Where a cut SV8 file's seek table offset packet lies, or 0: it names a table past the end,
// and the library refuses the whole stream on a table it cannot reach.
std::size_t SeekTableCutOff(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || std::memcmp(data, kMagic, 4) != 0) return 0;
  std::size_t at = 4;
  for (std::size_t packet = 0; packet < kMostHeaderPackets && at + 3 <= size; ++packet) {
    std::uint64_t length = 0;
    std::size_t next = at + 2;
    for (int i = 0; i < 8 && next < size; ++i) {
      length = length << 7 | (data[next] & 0x7F);
      if (!(data[next++] & 0x80)) break;
    }
    if (std::memcmp(data + at, "AP", 2) == 0 || length <= next - at || length > size - at) return 0;
    if (std::memcmp(data + at, "SO", 2) == 0) {
      std::uint64_t offset = 0;
      for (std::size_t i = next; i < at + length; ++i) {
        offset = offset << 7 | (data[i] & 0x7F);
        if (!(data[i] & 0x80)) break;
      }
      return offset >= size - at ? at : 0;
    }
    at += std::size_t(length);
  }
  return 0;
}

}  // namespace

void MusepackDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  // The library's reader counts bytes in int32.
  if (size > std::size_t(INT_MAX)) throw std::runtime_error("Musepack: file too large");
  // A file cut before its seek table is read without it: its packet's key made one the
  // library passes over, in a copy.
  std::vector<std::uint8_t> without_table;
  if (const std::size_t table = SeekTableCutOff(data, size)) {
    without_table.assign(data, data + size);
    std::memcpy(without_table.data() + table, "XX", 2);
    data = without_table.data();
  }
  MemoryReader source(data, size);
  mpc_reader reader{ReadCb, SeekCb, TellCb, SizeCb, CanSeekCb, &source};
  std::unique_ptr<mpc_demux, DemuxDeleter> demux(mpc_demux_init(&reader));
  if (!demux) throw std::runtime_error("Musepack: not a Musepack stream");

  mpc_streaminfo info;
  mpc_demux_get_info(demux.get(), &info);
  SetOrCheckFormat("Musepack", out, long(info.channels), long(info.sample_freq));
  out.burst_level = kLossyHeadroom;
  if (info.samples > info.beg_silence)
    out.announced_frames = std::int64_t(info.samples - info.beg_silence);

  std::vector<MPC_SAMPLE_FORMAT> buffer(MPC_DECODER_BUFFER_LENGTH);
  PacketSteps steps(info.stream_version >= 8);
  for (;;) {
    mpc_frame_info frame;
    frame.buffer = buffer.data();
    const mpc_seek_t before = mpc_demux_pos(demux.get());
    if (mpc_demux_decode(demux.get(), &frame) != MPC_STATUS_OK) {
      if (out.samples.empty()) throw std::runtime_error("Musepack: damaged stream");
      steps.Failed(out);
      break;  // damage after good audio: keep what came before it
    }
    if (frame.bits == -1) break;
    std::size_t count = std::size_t(frame.samples) * std::size_t(out.channel_count);
    if (count > buffer.size()) throw std::runtime_error("Musepack: frame larger than expected");
    steps.Frame(frame, mpc_demux_pos(demux.get()) - before, out);
    AppendSamples(out, buffer.data(), count);
  }
  RequireAudio("Musepack", out);
}

}  // namespace decodekit
