#include "engine/decodekit/DecoderTable.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <stdexcept>

#include "engine/audio/ReadFileBytes.h"
#include "engine/decodekit/DecodeLimits.h"
#include "engine/decodekit/FlacDecoder.h"
#include "engine/decodekit/Mp3Decoder.h"
#include "engine/decodekit/MusepackDecoder.h"
#include "engine/decodekit/OpusDecoder.h"
#include "engine/decodekit/VorbisDecoder.h"
#include "engine/decodekit/WavDecoder.h"
#include "engine/decodekit/WavPackDecoder.h"

namespace decodekit {

namespace {

bool Holds(const std::uint8_t* data, std::size_t size, std::size_t within, const std::string& text) {
  const std::size_t end = std::min(size, within);
  const auto* first = reinterpret_cast<const char*>(data);
  return std::search(first, first + end, text.begin(), text.end()) != first + end;
}

// True when the bytes plainly are a file of the extension's codec: its identification
// header is there, near the start. A decode that fails on such a file is final; the
// platform decoder has been seen to crash on damaged Ogg and WAV files our decoders refused.
bool CarriesSignature(const std::string& extension, const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kNear = 64 * 1024;
  if (extension == "wav" || extension == "wave") return Holds(data, size, 64, "WAVEfmt ");
  if (extension == "flac") return Holds(data, size, kNear, "fLaC");
  if (extension == "ogg") return Holds(data, size, kNear, std::string("\x01vorbis", 7));
  if (extension == "opus") return Holds(data, size, kNear, "OpusHead");
  if (extension == "wv") return Holds(data, size, kNear, "wvpk");
  if (extension == "mpc" || extension == "mpp") {
    return Holds(data, size, 64, "MPCK") || Holds(data, size, 64, "MP+");
  }
  return false;  // MP3 has no signature of its own
}

}  // namespace

DecoderTable::DecoderTable() {
  auto wav = std::make_shared<WavDecoder>();
  auto musepack = std::make_shared<MusepackDecoder>();
  decoders_["wav"] = wav;
  decoders_["wave"] = wav;
  decoders_["wv"] = std::make_shared<WavPackDecoder>();
  decoders_["flac"] = std::make_shared<FlacDecoder>();
  decoders_["ogg"] = std::make_shared<VorbisDecoder>();
  decoders_["opus"] = std::make_shared<OpusDecoder>();
  decoders_["mpc"] = musepack;
  decoders_["mpp"] = musepack;
  decoders_["mp3"] = std::make_shared<Mp3Decoder>();
}

std::string DecoderTable::ExtensionOf(const std::string& path) {
  auto dot = path.find_last_of('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

bool DecoderTable::Knows(const std::string& extension) const {
  return decoders_.count(extension) > 0;
}

const AudioDecoder& DecoderTable::DecoderFor(const std::string& extension) const {
  auto it = decoders_.find(extension);
  if (it == decoders_.end())
    throw std::runtime_error("no audio decoder for the extension \"" + extension + "\"");
  return *it->second;
}

void DecoderTable::Load(DecodedAudio* out, const std::string& path) const {
  const AudioDecoder& decoder = DecoderFor(ExtensionOf(path));
  FileBuffer file;
  try {
    file = ReadFileBytes(path);
  } catch (const std::exception& e) {
    std::cerr << "Cannot decode " << path << ": " << e.what() << std::endl;
    *out = DecodedAudio();
    return;
  }
  (void)decoder;  // known: DecoderFor threw otherwise
  DecodeInto(out, ExtensionOf(path), file.buffer.data(), file.size, path);
}

void DecoderTable::Load(DecodedAudio* out, const std::string& extension,
                        const std::vector<std::uint8_t>& bytes) const {
  DecodeInto(out, extension, bytes.data(), bytes.size(), "audio in memory (" + extension + ")");
}

void DecoderTable::DecodeInto(DecodedAudio* out, const std::string& extension,
                              const std::uint8_t* data, std::size_t size,
                              const std::string& what) const {
  const AudioDecoder& decoder = DecoderFor(extension);
  const double budget = out->memory_budget_bytes;
  *out = DecodedAudio();
  out->memory_budget_bytes = budget;
  DecodedAudio decoded;
  decoded.memory_budget_bytes = budget;
  try {
    decoder.Decode(data, size, decoded);
  } catch (const std::bad_alloc&) {
    std::cerr << "Cannot decode " << what << ": out of memory" << std::endl;
    return;
  } catch (const InvalidHeader& e) {
    std::cerr << "Cannot decode " << what << ": " << e.what() << std::endl;
    out->rejected = true;
    out->sample_rate_rejected = dynamic_cast<const InvalidSampleRate*>(&e) != nullptr;
    out->out_of_memory = dynamic_cast<const TooLongForMemory*>(&e) != nullptr;
    out->rejection = e.what();
    return;
  } catch (const std::exception& e) {
    std::cerr << "Cannot decode " << what << ": " << e.what() << std::endl;
    if (CarriesSignature(extension, data, size)) {
      out->rejected = true;
      out->rejection = e.what();
    }
    return;
  }
  *out = std::move(decoded);
}

}  // namespace decodekit
