#include "engine/decodekit/MusepackDecoder.h"

#include <mpc/mpcdec.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/decodekit/DecodeLimits.h"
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

}  // namespace

void MusepackDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  // The library's reader counts bytes in int32.
  if (size > std::size_t(INT_MAX)) throw std::runtime_error("Musepack: file too large");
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
  for (;;) {
    mpc_frame_info frame;
    frame.buffer = buffer.data();
    if (mpc_demux_decode(demux.get(), &frame) != MPC_STATUS_OK) {
      if (out.samples.empty()) throw std::runtime_error("Musepack: damaged stream");
      break;  // damage after good audio: keep what came before it
    }
    if (frame.bits == -1) break;
    std::size_t count = std::size_t(frame.samples) * std::size_t(out.channel_count);
    if (count > buffer.size()) throw std::runtime_error("Musepack: frame larger than expected");
    AppendSamples(out, buffer.data(), count);
  }
  RequireAudio("Musepack", out);
}

}  // namespace decodekit
