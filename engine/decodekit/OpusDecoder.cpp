#include "engine/decodekit/OpusDecoder.h"

#include <opus/opusfile.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/decodekit/GappedReader.h"
#include "engine/decodekit/LinkFormat.h"
#include "engine/decodekit/OggGaps.h"

namespace decodekit {
namespace {

constexpr long kOpusRate = 48000;
// opusfile's advice for one read: 120 ms at 48 kHz for up to eight channels.
constexpr int kReadSamples = 5760 * 8;

int ReadCb(void* source, unsigned char* ptr, int count) {
  return count <= 0 ? 0 : int(static_cast<GappedReader*>(source)->Read(ptr, std::size_t(count)));
}

struct FileDeleter {
  void operator()(OggOpusFile* f) const { op_free(f); }
};

std::string OpusError(int code) {
  switch (code) {
    case OP_ENOTFORMAT:
      return "not Opus data";
    case OP_EBADHEADER:
      return "invalid Opus header";
    case OP_EVERSION:
      return "unsupported Opus version";
    case OP_EBADLINK:
    case OP_EBADPACKET:
    case OP_EBADTIMESTAMP:
      return "damaged stream";
    case OP_EIMPL:
      return "unsupported stream feature";
    default:
      return "error " + std::to_string(code);
  }
}

}  // namespace

void OpusDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  // Opened as a stream without seeking, as for Vorbis: one pass, and a cut file keeps its
  // beginning.
  OggPages pages = ReadOggPages(data, size, OggCodec::kOpus);
  // A link or a stream of another codec would be passed over whole.
  if (!pages.other_codec.empty()) throw InvalidHeader("Ogg Opus: " + pages.other_codec);
  GappedReader source(data, size, std::move(pages.repeats));
  OpusFileCallbacks callbacks{ReadCb, nullptr, nullptr, nullptr};
  int status = 0;
  std::unique_ptr<OggOpusFile, FileDeleter> file(
      op_open_callbacks(&source, &callbacks, nullptr, 0, &status));
  if (!file && (status == OP_EBADHEADER || status == OP_EVERSION)) {
    throw InvalidHeader("Ogg Opus: " + OpusError(status));
  }
  if (!file) throw std::runtime_error("Ogg Opus: " + OpusError(status));

  std::vector<float> block(kReadSamples);
  OggLinkFrames links;
  LinkFormat fit;  // a link of another channel count is made into the first's
  for (;;) {
    int link = 0;
    int frames = op_read_float(file.get(), block.data(), kReadSamples, &link);
    if (frames == OP_HOLE) continue;
    if (frames < 0) {
      if (out.samples.empty()) throw std::runtime_error("Ogg Opus: " + OpusError(frames));
      break;  // damage after good audio: keep what came before it
    }
    if (frames == 0) break;
    links.Add(op_current_link(file.get()), std::uint32_t(op_serialno(file.get(), -1)), frames);
    fit.Append("Ogg Opus", out, block.data(), frames, op_channel_count(file.get(), link), kOpusRate, link);
  }
  RequireAudio("Ogg Opus", out);
  // Granules count from before the samples the decoder skips at the start of the link.
  const OpusHead* head = op_head(file.get(), -1);
  SetOggEnding(data, size, head ? head->pre_skip : 0, out);
  AccountForOggPages(pages, links, out);
  out.other_file_at = OtherFileAfterPages(pages, data, size);
}

}  // namespace decodekit
