#include "engine/decodekit/OtherAudioFile.h"

#include <cstring>

#include "engine/audiodata/Mp3Frames.h"

namespace decodekit {
namespace {

bool At(const std::uint8_t* data, std::size_t size, std::size_t at, const char* what, std::size_t n) {
  return size >= at && size - at >= n && std::memcmp(data + at, what, n) == 0;
}

// Two whole frames of one stream in a row: one frame's header alone is too easily a pair of
// sample bytes.
bool OpensMpegFrames(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return false;
  const MpegFrame first = ParseMpegFrame(data);
  if (!first.valid || std::size_t(first.bytes) + 4 > size) return false;
  return SameStream(first, ParseMpegFrame(data + first.bytes));
}

// Bytes of the tags a song's writer or tagger put right after its audio: ID3v1, and an APEv2
// tag that opens with its header.
std::size_t TagsAt(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  for (;;) {
    if (At(data, size, at, "TAG", 3) && size - at >= 128) {
      at += 128;
    } else if (At(data, size, at, "APETAGEX", 8) && size - at >= 32 && (data[at + 23] & 0x20) != 0) {
      const std::size_t body = std::size_t(data[at + 12]) | std::size_t(data[at + 13]) << 8 |
                               std::size_t(data[at + 14]) << 16 | std::size_t(data[at + 15]) << 24;
      if (body > size - at - 32) return size;
      at += 32 + body;
    } else {
      return at;
    }
  }
}

}  // namespace

bool OpensAudioFile(const std::uint8_t* all, std::size_t all_size) {
  const std::size_t tags = TagsAt(all, all_size);
  const std::uint8_t* data = all + tags;
  const std::size_t size = all_size - tags;
  if ((At(data, size, 0, "RIFF", 4) || At(data, size, 0, "RF64", 4) || At(data, size, 0, "BW64", 4)) &&
      At(data, size, 8, "WAVE", 4))
    return true;
  if (At(data, size, 0, "FORM", 4) && (At(data, size, 8, "AIFF", 4) || At(data, size, 8, "AIFC", 4)))
    return true;
  if (At(data, size, 0, "OggS", 4) && size > 4 && data[4] == 0) return true;
  if (At(data, size, 0, "wvpk", 4) || At(data, size, 0, "MPCK", 4) || At(data, size, 0, "MP+", 3))
    return true;
  // An ID3v2 tag with nothing of ours behind it is a tag appended at the end.
  const std::size_t tag = Id3v2Length(data, size);
  if (tag >= size) return false;
  if (At(data, size, tag, "fLaC", 4)) return true;
  return OpensMpegFrames(data + tag, size - tag);
}

bool OpensMpegAudio(const std::uint8_t* all, std::size_t all_size) {
  const std::size_t tags = TagsAt(all, all_size);
  const std::size_t tag = Id3v2Length(all + tags, all_size - tags);
  return tags + tag < all_size && OpensMpegFrames(all + tags + tag, all_size - tags - tag);
}

}  // namespace decodekit
