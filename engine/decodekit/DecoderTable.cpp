#include "engine/decodekit/DecoderTable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

#include "engine/audio/ReadFileBytes.h"
#include "engine/decodekit/CafDecoder.h"
#include "engine/audiodata/DecodeLimits.h"
#include "engine/decodekit/AiffSound.h"
#include "engine/decodekit/FlacDecoder.h"
#include "engine/decodekit/Mp3Decoder.h"
#include "engine/audiodata/Mp3Frames.h"
#include "engine/containers/ByteSource.h"
#include "engine/containers/AsfLength.h"
#include "engine/containers/AuLength.h"
#include "engine/containers/AviLength.h"
#include "engine/containers/ContainerLength.h"
#include "engine/containers/FlvLength.h"
#include "engine/containers/VocLength.h"
#include "engine/containers/W64Length.h"
#include "engine/containers/MatroskaLength.h"
#include "engine/containers/Mp4Length.h"
#include "engine/containers/OggLength.h"
#include "engine/containers/ContainerTraces.h"
#include "engine/decodekit/MusepackDecoder.h"
#include "engine/decodekit/OggFlacDecoder.h"
#include "engine/decodekit/OpusDecoder.h"
#include "engine/decodekit/VorbisDecoder.h"
#include "engine/decodekit/WavDecoder.h"
#include "engine/decodekit/WavPackDecoder.h"
#include "engine/decodekit/SampleHeadersSound.h"
#include "engine/decodekit/ZeroTail.h"

namespace decodekit {

namespace {

bool Holds(const std::uint8_t* data, std::size_t size, std::size_t within, const std::string& text) {
  const std::size_t end = std::min(size, within);
  const auto* first = reinterpret_cast<const char*>(data);
  return std::search(first, first + end, text.begin(), text.end()) != first + end;
}

bool At(const std::uint8_t* data, std::size_t size, std::size_t offset, const char* text,
        std::size_t length) {
  return size >= offset + length && std::memcmp(data + offset, text, length) == 0;
}

constexpr std::size_t kNear = 64 * 1024;
// Fewer bytes hold no audio of our formats worth decoding.
constexpr std::size_t kSmallestAudioFile = 64;

// True when the bytes plainly are a file of the extension's codec: its identification
// header is there, near the start. A decode that fails on such a file is final (but for an
// encoding the decoder does not read, ForeignEncoding): the platform decoder can crash on
// the damaged Ogg and WAV files our decoders refuse.
bool CarriesSignature(const std::string& extension, const std::uint8_t* data, std::size_t size) {
  if (extension == "wav" || extension == "wave") {
    // A damaged form type or a chunk before "fmt " leaves it a WAV file all the same.
    return At(data, size, 0, "RIFF", 4) || At(data, size, 8, "WAVE", 4);
  }
  if (extension == "flac") return Holds(data, size, kNear, "fLaC");
  if (extension == "ogg") return Holds(data, size, kNear, std::string("\x01vorbis", 7));
  if (extension == "opus") return Holds(data, size, kNear, "OpusHead");
  if (extension == "oga") return Holds(data, size, kNear, "\x7f" "FLAC");
  if (extension == "wv") return Holds(data, size, kNear, "wvpk");
  if (extension == "mpc" || extension == "mpp") {
    return Holds(data, size, 64, "MPCK") || Holds(data, size, 64, "MP+");
  }
  return false;  // MP3 has no signature of its own
}

// Another decoder would need the same memory again: the verdict is final.
void RejectForMemory(DecodedAudio* out, const std::string& what) {
  std::cerr << "Cannot decode " << what << ": out of memory" << std::endl;
  out->rejected = true;
  out->allocation_failed = true;
  out->rejection = "out of memory";
}

}  // namespace

std::string DecoderTable::CodecOfContent(const std::uint8_t* data, std::size_t size) {
  if ((At(data, size, 0, "RIFF", 4) || At(data, size, 0, "RF64", 4) ||
       At(data, size, 0, "BW64", 4)) &&
      At(data, size, 8, "WAVE", 4))
    return "wav";
  if (At(data, size, 0, "OggS", 4)) {
    // Ogg carries other codecs too (Speex): those are not ours.
    if (Holds(data, size, kNear, std::string("\x01vorbis", 7))) return "ogg";
    if (Holds(data, size, kNear, "OpusHead")) return "opus";
    if (Holds(data, size, kNear, "\x7f" "FLAC")) return "oga";
    return "";
  }
  // An Ogg page whose capture pattern was damaged still carries its codec's header.
  if (Holds(data, size, 64, std::string("\x01vorbis", 7))) return "ogg";
  if (Holds(data, size, 64, "OpusHead")) return "opus";
  const std::size_t tag = Id3v2Length(data, size);
  if (At(data, size, tag, "fLaC", 4)) return "flac";
  if (At(data, size, 0, "wvpk", 4)) return "wv";
  if (At(data, size, 0, "caff", 4)) return "caf";
  if (At(data, size, 0, "MPCK", 4) || At(data, size, 0, "MP+", 3)) return "mpc";
  // Untagged MP3 is known by its frames, whatever the file is named (a download's .part,
  // a stream saved without a name). Layers I and II stay the platform decoder's.
  if (tag < size && OpensMp3Frames(data + tag, size - tag)) return "mp3";
  if (tag > 0) {
    // A tag names no codec: behind it, a stream or container left to the platform decoder
    // untagged (raw ADTS, whose layer bits MPEG audio reserves, AC-3, MP2, MP4, Matroska) is
    // left to it tagged too.
    if (tag < size && IsMeasuredContainer(data + tag, size - tag)) return "";
    return "mp3";
  }
  return "";
}

std::string DecoderTable::CodecFor(const std::string& path, const std::uint8_t* data,
                                   std::size_t size) const {
  const std::string content = CodecOfContent(data, size);
  if (!content.empty()) return content;
  // Speex named as Vorbis is (writers name Ogg files .ogg whatever they hold) is the platform
  // decoder's, measured for it: Vorbis's decoder would hand it on unmeasured.
  if (IsOggSpeexFile(data, size)) return "";
  const std::string extension = ExtensionOf(path);
  return Knows(extension) ? extension : std::string();
}

DecoderTable::DecoderTable() {
  auto wav = std::make_shared<WavDecoder>();
  auto musepack = std::make_shared<MusepackDecoder>();
  decoders_["wav"] = wav;
  decoders_["wave"] = wav;
  decoders_["wv"] = std::make_shared<WavPackDecoder>();
  decoders_["flac"] = std::make_shared<FlacDecoder>();
  decoders_["ogg"] = std::make_shared<VorbisDecoder>();
  decoders_["opus"] = std::make_shared<OpusDecoder>();
  decoders_["oga"] = std::make_shared<OggFlacDecoder>();
  decoders_["mpc"] = musepack;
  decoders_["mpp"] = musepack;
  decoders_["mp3"] = std::make_shared<Mp3Decoder>();
  decoders_["caf"] = std::make_shared<CafDecoder>();
}

std::string DecoderTable::ExtensionOf(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return {};
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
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

namespace {

// Left to the platform decoder, which leaves out frames it cannot decode, and the rest of a
// file cut short, without a word: what the container holds is measured for its output to be
// held against.
void Measure(DecodedAudio* out, const ByteSource& file, std::uint64_t at = 0) {
  *out = DecodedAudio();
  ContainerLength length;
  try {
    length = MeasureContainer(file);
  } catch (const std::bad_alloc&) {
    length = ContainerLength();  // no measure: the platform decoder reads it as it can
  }
  out->held_seconds = length.held_seconds;
  out->whole_seconds = length.whole_seconds;
  out->held_cut = length.cut;
  out->missing_from_seconds = length.missing_from_seconds;
  out->frames_lost_at_seconds = length.frames_lost_at_seconds;
  out->dropped_seconds = length.dropped_seconds;
  out->whole_estimated = length.estimated;
  // The pieces of a stream measured behind a tag lie that far into the file.
  for (StreamPiece& piece : length.resumed) {
    if (!piece.bytes.empty()) continue;
    piece.from += at;
    piece.to += at;
  }
  out->resumed_stream = PiecesText(length.resumed);
  for (const auto& [from, to] : length.apart_links)
    out->apart_links.emplace_back(std::int64_t(from), std::int64_t(to));
  out->pauses_timed = length.pauses_timed;
  out->held_repeated_seconds = length.repeated_seconds;
  out->held_shifted = length.shifted;
  out->held_twice_passed_seconds = length.twice_passed_seconds;
  out->held_damaged_seconds = length.damaged_seconds;
  out->held_damaged_at_end_seconds = length.damaged_at_end_seconds;
  // Read whole by the platform decoder, which tells nothing of zeros where its sound should be.
  PcmSound sound;
  if (!length.cut &&
      (ReadAuSound(file, sound) || ReadW64Sound(file, sound) || ReadVocSound(file, sound)))
    out->zeros_from_seconds = ZerosToTheEndFrom(file, sound);
}

}  // namespace

void DecoderTable::Load(DecodedAudio* out, const std::string& path) const {
  {
    // An MP4, Matroska, FLV, AVI, AU, VOC, W64 or ASF file is measured from the file, box by
    // box, element by element, tag, chunk, block or packet by packet: its pictures and sound
    // are not held, and only its head is read to recognise it.
    const FileSource source(path);
    if (source.IsRegular() && source.Size() >= kSmallestAudioFile) {
      const std::vector<std::uint8_t> head = source.ReadBytes(0, kNear);
      const bool measured_from_file =
          IsMp4File(head.data(), head.size()) || IsMatroskaFile(head.data(), head.size()) ||
          IsFlvFile(head.data(), head.size()) || IsAviFile(head.data(), head.size()) ||
          IsAuFile(head.data(), head.size()) || IsVocFile(head.data(), head.size()) ||
          IsW64File(head.data(), head.size()) || IsAsfFile(head.data(), head.size());
      if (measured_from_file && CodecFor(path, head.data(), head.size()).empty()) {
        Measure(out, source);
        return;
      }
    }
  }
  FileBuffer file;
  try {
    // The file is held whole beside its decode, which takes as many bytes again at least:
    // a file larger than the budget is refused unread.
    file = ReadFileBytes(path, out->memory_budget_bytes);
  } catch (const TooLongForMemory& e) {
    std::cerr << "Cannot decode " << path << ": " << e.what() << std::endl;
    *out = DecodedAudio();
    out->rejected = out->out_of_memory = true;
    out->decoded_bytes = e.bytes;
    out->rejection = e.what();
    return;
  } catch (const std::bad_alloc&) {
    *out = DecodedAudio();
    RejectForMemory(out, path);
    return;
  } catch (const std::exception& e) {
    std::cerr << "Cannot decode " << path << ": " << e.what() << std::endl;
    *out = DecodedAudio();
    return;
  }
  const std::string codec = CodecFor(path, file.buffer.data(), file.size);
  const bool wav_signature =
      (codec == "wav" || codec == "wave") && CarriesSignature(codec, file.buffer.data(), file.size);
  const bool too_small = file.size < kSmallestAudioFile;
  const auto leave_too_small = [&] {
    std::cerr << "Cannot decode " << path << ": error reading file or file too small" << std::endl;
    *out = DecodedAudio();
  };
  // A WAV header cut this short is still ours to refuse: the platform decoder would make an
  // empty score of it. What else is this small is left to the platform decoder, as it was.
  if (too_small && !wav_signature) {
    leave_too_small();
    return;
  }
  // What the platform decoder reads behind a tag is measured from there.
  const std::size_t tag =
      codec.empty() ? std::min(file.size, Id3v2Length(file.buffer.data(), file.size)) : 0;
  if (codec.empty() && IsMeasuredContainer(file.buffer.data() + tag, file.size - tag)) {
    Measure(out, MemorySource(file.buffer.data() + tag, file.size - tag), tag);
    return;
  }
  if (codec.empty() &&
      CarriesContainerPastItsHead(ExtensionOf(path), file.buffer.data(), file.size)) {
    *out = DecodedAudio();
    out->head_damaged = true;
    return;
  }
  if (codec.empty() && IsAiffFile(file.buffer.data(), file.size)) {
    // Read by the platform decoder, which tells nothing of zeros where its sound should be.
    const MemorySource bytes(file.buffer.data(), file.size);
    PcmSound sound;
    const double zeros = ReadAiffSound(bytes, sound) ? ZerosToTheEndFrom(bytes, sound) : -1;
    if (zeros >= 0) {
      *out = DecodedAudio();
      out->zeros_from_seconds = zeros;
      return;
    }
  }
  if (codec.empty()) throw std::runtime_error("no audio decoder for " + path);
  DecodeInto(out, codec, file.buffer.data(), file.size, path);
  if (too_small && !out->rejected) leave_too_small();
}

void DecoderTable::Load(DecodedAudio* out, const std::string& extension,
                        const std::vector<std::uint8_t>& bytes) const {
  DecodeInto(out, ExtensionOf("." + extension), bytes.data(), bytes.size(),
             "audio in memory (" + extension + ")");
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
    decoded = DecodedAudio();  // what it held goes back before anyone is told
    RejectForMemory(out, what);
    return;
  } catch (const InvalidHeader& e) {
    std::cerr << "Cannot decode " << what << ": " << e.what() << std::endl;
    out->rejected = true;
    out->sample_rate_rejected = dynamic_cast<const InvalidSampleRate*>(&e) != nullptr;
    const auto* memory = dynamic_cast<const TooLongForMemory*>(&e);
    out->out_of_memory = memory != nullptr;
    if (memory) {
      out->decoded_seconds = memory->seconds;
      out->decoded_bytes = memory->bytes;
    }
    out->too_long = dynamic_cast<const TooLongRecording*>(&e) != nullptr;
    out->rejection = e.what();
    return;
  } catch (const ForeignEncoding& e) {
    std::cerr << "Not decoded here: " << what << ": " << e.what() << std::endl;
    out->held_seconds = e.held_seconds;
    out->held_apart = e.held_apart;
    out->held_apart_seconds = e.held_apart_seconds;
    out->whole_seconds = e.whole_seconds;
    out->held_cut = e.cut;
    out->pauses_timed = e.pauses_timed;
    return;
  } catch (const std::exception& e) {
    // Only a final verdict is told here: a file left to the platform decoder may read whole
    // there, and the user would take a word of failure for a fault of the file.
    const std::string line = "Cannot decode " + what + ": " + e.what();
    if (CarriesSignature(extension, data, size)) {
      std::cerr << line << std::endl;
      out->rejected = true;
      out->rejection = e.what();
    } else {
      out->declined = line;
    }
    return;
  }
  *out = std::move(decoded);
}

}  // namespace decodekit
