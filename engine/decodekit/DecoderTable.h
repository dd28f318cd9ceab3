#pragma once
// The decoding kit's entry: its decoders keyed by lower-case file extension.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/decodekit/AudioDecoder.h"
#include "engine/decodekit/DecodedAudio.h"

namespace decodekit {

// Picks a decoder by extension ("wav", "wave", "wv", "flac", "ogg", "opus", "mpc", "mpp",
// "mp3"), matched exactly, so "MP3" is not known. An unknown extension throws
// std::runtime_error to the caller; a decoder that fails inside is reported on standard
// error and leaves the record empty (channel_count 0). Const calls are thread-safe.
class DecoderTable {
 public:
  DecoderTable();

  // Reads the file through ReadFileBytes and decodes it by the text after its last ".".
  void Load(DecodedAudio* out, const std::string& path) const;
  // Decodes bytes in memory as the codec of the given extension.
  void Load(DecodedAudio* out, const std::string& extension,
            const std::vector<std::uint8_t>& bytes) const;

  bool Knows(const std::string& extension) const;
  // The text after the last "." of a path, or "" when it has none.
  static std::string ExtensionOf(const std::string& path);

 private:
  const AudioDecoder& DecoderFor(const std::string& extension) const;
  // Decodes into a fresh record and moves it into out only when the decode succeeded.
  void DecodeInto(DecodedAudio* out, const std::string& extension, const std::uint8_t* data,
                  std::size_t size, const std::string& what) const;

  std::map<std::string, std::shared_ptr<const AudioDecoder>> decoders_;
};

}  // namespace decodekit
