#include "engine/decodekit/VorbisDecoder.h"

#include <vorbis/vorbisfile.h>

#include <exception>
#include <new>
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

size_t ReadCb(void* ptr, size_t size, size_t count, void* source) {
  if (size == 0) return 0;
  return static_cast<GappedReader*>(source)->Read(ptr, size * count) / size;
}

std::string VorbisError(int code) {
  switch (code) {
    case OV_ENOTVORBIS:
      return "not Vorbis data";
    case OV_EBADHEADER:
      return "invalid Vorbis header";
    case OV_EVERSION:
      return "unsupported Vorbis version";
    case OV_EREAD:
      return "read error";
    default:
      return "error " + std::to_string(code);
  }
}

}  // namespace

void VorbisDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  OggPages pages = ReadOggPages(data, size, OggCodec::kVorbis);
  // A link or a stream of another codec would be passed over whole.
  if (!pages.other_codec.empty()) throw InvalidHeader("Ogg Vorbis: " + pages.other_codec);
  GappedReader reader(data, size, std::move(pages.repeats));
  OggVorbis_File file;
  // Opened as a stream without seeking: we read start to end once, and a file cut short
  // then still yields the audio before the cut instead of failing the end-of-stream scan.
  ov_callbacks callbacks{ReadCb, nullptr, nullptr, nullptr};
  int status = ov_open_callbacks(&reader, &file, nullptr, 0, callbacks);
  if (status == OV_EBADHEADER || status == OV_EVERSION) {
    throw InvalidHeader("Ogg Vorbis: " + VorbisError(status));
  }
  if (status < 0) throw std::runtime_error("Ogg Vorbis: " + VorbisError(status));

  OggLinkFrames links;
  std::string failure;
  // A final verdict or a failed allocation, kept whole: callers tell their kinds apart.
  std::exception_ptr kept_failure;
  try {
    std::vector<float> block;
    LinkFormat fit;  // a link of another format is made into the first's
    for (;;) {
      float** pcm = nullptr;
      int link = 0;
      long frames = ov_read_float(&file, &pcm, 4096, &link);
      if (frames == OV_HOLE) continue;  // a gap in the pages: go on after it
      if (frames < 0) {
        // Damage after good audio ends the decode; damage before any is a failure.
        if (out.samples.empty()) failure = "Ogg Vorbis: " + VorbisError(int(frames));
        break;
      }
      if (frames == 0) break;
      vorbis_info* info = ov_info(&file, link);
      if (info == nullptr) throw std::runtime_error("Ogg Vorbis: missing stream header");
      CheckStreamFormat("Ogg Vorbis", info->channels, info->rate);
      links.Add(link, std::uint32_t(ov_serialnumber(&file, -1)), frames);
      block.resize(std::size_t(frames) * std::size_t(info->channels));
      for (long i = 0; i < frames; ++i)
        for (int c = 0; c < info->channels; ++c)
          block[std::size_t(i) * info->channels + c] = pcm[c][i];
      fit.Append("Ogg Vorbis", out, block.data(), frames, info->channels, info->rate, link);
    }
  } catch (const InvalidHeader&) {
    kept_failure = std::current_exception();
  } catch (const std::bad_alloc&) {
    kept_failure = std::current_exception();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  ov_clear(&file);
  if (kept_failure) std::rethrow_exception(kept_failure);
  if (!failure.empty()) throw std::runtime_error(failure);
  RequireAudio("Ogg Vorbis", out);
  SetOggEnding(data, size, 0, out);
  AccountForOggPages(pages, links, out);
  out.other_file_at = OtherFileAfterPages(pages, data, size);
}

}  // namespace decodekit
