#include "engine/decodekit/WavPackDecoder.h"

#include <wavpack/wavpack.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/decodekit/DecodeLimits.h"
#include "engine/decodekit/MemoryReader.h"

namespace decodekit {
namespace {

MemoryReader& Source(void* id) { return *static_cast<MemoryReader*>(id); }

int32_t ReadCb(void* id, void* data, int32_t count) {
  return count <= 0 ? 0 : int32_t(Source(id).Read(data, std::size_t(count)));
}
int32_t WriteCb(void*, void*, int32_t) { return 0; }
int64_t PosCb(void* id) { return int64_t(Source(id).Tell()); }
int SetPosAbsCb(void* id, int64_t pos) { return Source(id).Seek(pos, SEEK_SET) ? 0 : -1; }
int SetPosRelCb(void* id, int64_t delta, int mode) { return Source(id).Seek(delta, mode) ? 0 : -1; }
int PushBackCb(void* id, int c) { return Source(id).Unread() ? c : EOF; }
int64_t LengthCb(void* id) { return int64_t(Source(id).Size()); }
int CanSeekCb(void*) { return 1; }

struct ContextDeleter {
  void operator()(WavpackContext* c) const { WavpackCloseFile(c); }
};

constexpr std::uint32_t kFramesPerRead = 4096;

}  // namespace

void WavPackDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  MemoryReader source(data, size);
  WavpackStreamReader64 reader{ReadCb,     WriteCb,  PosCb,     SetPosAbsCb, SetPosRelCb,
                               PushBackCb, LengthCb, CanSeekCb, nullptr,     nullptr};
  char error[81] = {};  // the library writes at most 80 characters
  std::unique_ptr<WavpackContext, ContextDeleter> context(
      WavpackOpenFileInputEx64(&reader, &source, nullptr, error, OPEN_NORMALIZE, 0));
  if (!context) throw std::runtime_error(std::string("WavPack: ") + error);

  WavpackContext* wpc = context.get();
  SetOrCheckFormat("WavPack", out, WavpackGetNumChannels(wpc), long(WavpackGetSampleRate(wpc)));
  const int channels = out.channel_count;
  out.announced_frames = WavpackGetNumSamples64(wpc);  // -1 when unknown
  const bool is_float = (WavpackGetMode(wpc) & MODE_FLOAT) != 0;
  const int bytes = WavpackGetBytesPerSample(wpc);
  if (!is_float && (bytes < 1 || bytes > 4))
    throw std::runtime_error("WavPack: unsupported sample size of " + std::to_string(bytes) +
                             " bytes");
  const double scale = is_float ? 1.0 : 1.0 / double(std::uint64_t(1) << (8 * bytes - 1));

  std::vector<int32_t> raw(std::size_t(kFramesPerRead) * channels);
  std::vector<float> block(raw.size());
  for (;;) {
    std::uint32_t frames = WavpackUnpackSamples(wpc, raw.data(), kFramesPerRead);
    if (frames == 0) break;
    std::size_t count = std::size_t(frames) * channels;
    for (std::size_t i = 0; i < count; ++i) {
      if (is_float) {
        std::memcpy(&block[i], &raw[i], sizeof(float));  // float samples travel as their bits
      } else {
        block[i] = float(raw[i] * scale);
      }
    }
    AppendSamples(out, block.data(), count);
  }
  if (out.samples.empty() && WavpackGetNumErrors(wpc) > 0)
    throw std::runtime_error("WavPack: damaged stream");
  RequireAudio("WavPack", out);
}

}  // namespace decodekit
