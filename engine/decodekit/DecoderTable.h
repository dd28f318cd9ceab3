#pragma once
// The decoding kit's entry: its decoders keyed by lower-case file extension.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/decodekit/AudioDecoder.h"
#include "engine/audiodata/DecodedAudio.h"

namespace decodekit {

// Picks a decoder by the file's content when it opens with one of our codecs' signatures,
// else by its extension in any case ("wav", "wave", "wv", "flac", "ogg", "opus", "oga" for
// FLAC in Ogg, "mpc", "mpp", "mp3"). An MP4 file is left empty with what its tables hold
// (held_seconds), for the platform decoder. A file neither names throws std::runtime_error to
// the caller; a decoder that fails inside is reported on standard error and leaves the record
// empty (channel_count 0). Const calls are thread-safe.
class DecoderTable {
 public:
  DecoderTable();

  // Reads the file through ReadFileBytes and decodes it by CodecFor. A file of fewer than 64
  // bytes is left empty, but for a WAV our reader refuses (a header cut short).
  void Load(DecodedAudio* out, const std::string& path) const;
  // Decodes bytes in memory as the codec of the given extension.
  void Load(DecodedAudio* out, const std::string& extension,
            const std::vector<std::uint8_t>& bytes) const;

  bool Knows(const std::string& extension) const;
  // The text after the last "." of a path's file name, in lower case, or "" when it has none.
  static std::string ExtensionOf(const std::string& path);
  // The codec (as its extension) whose signature opens the bytes: "wav" for RIFF WAVE
  // (RF64 and BW64 WAVE too), "ogg", "opus" or "oga" for an Ogg stream of Vorbis, Opus or FLAC, "flac", "wv",
  // "mpc", and "mp3" for the frames of an MP3 stream, or an ID3v2 tag not followed by FLAC
  // or a stream the platform decoder reads; "" when none does.
  static std::string CodecOfContent(const std::uint8_t* data, std::size_t size);
  // The content's codec, else the path's extension when we know it, else "".
  std::string CodecFor(const std::string& path, const std::uint8_t* data, std::size_t size) const;

 private:
  const AudioDecoder& DecoderFor(const std::string& extension) const;
  // Decodes into a fresh record and moves it into out only when the decode succeeded.
  void DecodeInto(DecodedAudio* out, const std::string& extension, const std::uint8_t* data,
                  std::size_t size, const std::string& what) const;

  std::map<std::string, std::shared_ptr<const AudioDecoder>> decoders_;
};

}  // namespace decodekit
