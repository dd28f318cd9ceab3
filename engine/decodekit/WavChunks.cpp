#include "engine/decodekit/WavChunks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <iterator>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/audiodata/HeldAudio.h"
#include "engine/audiodata/LittleEndian.h"
#include "engine/audiodata/Mp3Frames.h"
#include "engine/decodekit/OtherAudioFile.h"
#include "engine/decodekit/Rf64Sizes.h"
#include "engine/decodekit/UnwrittenSizes.h"

namespace decodekit {
namespace {

constexpr std::size_t kId3v1Bytes = 128;
// RIFF sizes from here on are a stream writer's placeholders, or the 4 GiB of RF64.
constexpr std::uint64_t kRiffSizeWritten = 0x7FFF0000u;

std::uint32_t U32(const std::uint8_t* p) { return std::uint32_t(LittleEndian(p, 4)); }

bool Is(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// A chunk's identifier is four printable characters, the first no space.
bool IsChunkId(const std::uint8_t* p) {
  for (int i = 0; i < 4; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  return p[0] != ' ';
}

// The identifiers writers put after the audio are letters, digits, spaces and underscores
// ("LIST", "id3 ", "_PMX"): anything else there is no chunk, but bytes of the file's own.
bool IsChunkIdAfterAudio(const std::uint8_t* p) {
  for (int i = 0; i < 4; ++i)
    if (!std::isalnum(p[i]) && p[i] != ' ' && p[i] != '_') return false;
  return p[0] != ' ';
}

// A chunk cut short by the end of the file, after the audio, is one of those writers put
// there; four letters of another name that claim more than the file holds are audio bytes.
bool IsKnownChunkAfterAudio(const std::uint8_t* p) {
  static const char* const kKnown[] = {"LIST", "list", "id3 ", "ID3 ", "JUNK", "junk", "PAD ", "pad ",
                                       "FLLR", "_PMX", "iXML", "axml", "bext", "cue ", "smpl", "inst",
                                       "acid", "fact", "plst", "labl", "note", "ltxt", "DISP", "data",
                                       "fmt ", "RIFF", "umid", "cart", "levl", "chna", "dbmd"};
  return std::any_of(std::begin(kKnown), std::end(kKnown), [p](const char* id) { return std::memcmp(p, id, 4) == 0; });
}

// A chunk's header stands at pos: a name of its place's kind, and a size the file holds or,
// after the audio, that of a chunk writers put there, cut short.
bool ChunkAt(const std::uint8_t* data, std::size_t size, std::size_t pos, bool after_audio) {
  if (pos > size || size - pos < 8) return false;
  const std::uint8_t* header = data + pos;
  if (!(after_audio ? IsChunkIdAfterAudio(header) : IsChunkId(header))) return false;
  return U32(header + 4) <= size - pos - 8 || (after_audio && IsKnownChunkAfterAudio(header));
}

// Where the chunk after one of declared bytes from body on begins: after its pad byte when
// its size is odd, unless its writer left that byte out, which shows where no chunk follows
// the pad byte's place and one follows the chunk's last byte.
std::size_t NextChunk(const std::uint8_t* data, std::size_t size, std::size_t body, std::uint64_t declared,
                      bool after_audio) {
  const std::size_t end = body + std::size_t(declared);
  if (!(declared & 1)) return end;
  if (!ChunkAt(data, size, end + 1, after_audio) && ChunkAt(data, size, end, after_audio)) return end;
  return end + 1;
}

// The bytes from pos on are whole chunks up to the end of the file (the last one's pad byte
// may be left out): what a writer puts after its audio, and no audio ever is.
bool WholeChunksFrom(const std::uint8_t* data, std::size_t size, std::size_t pos) {
  if (pos >= size) return false;
  while (pos < size) {
    if (size - pos < 8 || !IsChunkId(data + pos)) return false;
    const std::size_t declared = U32(data + pos + 4);
    if (declared > size - pos - 8) return false;
    pos = NextChunk(data, size, pos + 8, declared, false);
  }
  return true;
}

// Where the RIFF size says the file ends, where its writer wrote it; 0 where it did not.
std::uint64_t RiffEnd(const std::uint8_t* data, bool rf64, const Ds64Sizes& ds64) {
  const std::uint64_t declared = rf64 ? ds64.riff : U32(data + 4);
  return declared > 0 && declared < kRiffSizeWritten ? declared + 8 : 0;
}

bool AllZero(const std::uint8_t* p, std::size_t n) {
  return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

// A data run as the walk finds it, before the formats of every file are known.
struct Found {
  std::size_t at = 0;
  std::size_t bytes = 0;
  std::size_t file = 0;    // 0: the first; then each file joined after it
  bool first = false;      // its file's data chunk that holds the audio
  bool trailing = false;   // bytes after the last chunk
  bool continues = false;  // trailing bytes right after the data chunk before them
  std::uint64_t declared = 0;  // a joined file's first: as WavPart's declared_bytes
};

// Tags a tagger appends to any file, raw, after its last chunk: an ID3v2 tag in front of
// what is left and an ID3v1 tag at the end, cut from [at, end).
void CutTags(const std::uint8_t* data, std::size_t& at, std::size_t& end) {
  const std::size_t tag = Id3v2Length(data + at, end - at);
  if (tag > 0) at = std::min(end, at + tag);
  if (end - at >= kId3v1Bytes && std::memcmp(data + end - kId3v1Bytes, "TAG", 3) == 0)
    end -= kId3v1Bytes;
}

}  // namespace

WavLayout WalkWavChunks(const std::uint8_t* data, std::size_t size, bool rf64) {
  WavLayout layout;
  std::vector<Found> found;
  std::vector<WavFormat> formats(1);  // each file's own, once its format chunk is read
  std::vector<bool> formatted(1, false);
  Ds64Sizes ds64;
  bool have_ds64 = false;
  // A data chunk whose size of 0 was written holds nothing: a later one holds the audio.
  bool audio_empty = false;
  bool file_has_audio = false;  // the file walked has its data chunk of audio
  std::size_t after_data = 0;   // where the last data chunk walked ends
  bool stopped_at_bytes = false;
  std::size_t pos = 12;
  while (size - pos >= 8) {
    const std::uint8_t* header = data + pos;
    std::uint64_t declared = U32(header + 4);
    const std::size_t body = pos + 8;
    const std::size_t present = size - body;
    const std::size_t file = formats.size() - 1;
    if (layout.have_data && OpensAudioFile(header, size - pos) &&
        !(Is(header, "RIFF") && Is(header + 8, "WAVE"))) {
      // Another file joined after this one, of a format not ours: no samples of it are read.
      layout.other_file_at = pos;
      break;
    }
    // Four letters of no chunk's name that claim more than the file holds are samples, unless
    // the RIFF size holds the chunk they open: then the file was cut inside it.
    const std::uint64_t riff_end = RiffEnd(data, rf64 && have_ds64, ds64);
    const bool cut_inside = riff_end > size && body + declared <= riff_end;
    if (layout.have_data && (!IsChunkIdAfterAudio(header) ||
                             (declared > present && !IsKnownChunkAfterAudio(header) && !cut_inside))) {
      stopped_at_bytes = true;
      break;
    }
    if (rf64 && file == 0 && !have_ds64 && Is(header, "ds64")) {
      if (declared > present) throw InvalidHeader("WAV: ds64 chunk cut short");
      ds64 = ReadDs64(data + body, std::size_t(declared));
      have_ds64 = true;
    } else if (Is(header, "fmt ") && file == 0) {
      if (declared > present) throw InvalidHeader("WAV: format chunk cut short");
      layout.format = ParseWavFormat(data + body, std::size_t(declared));
      layout.have_format = true;
    } else if (Is(header, "fmt ")) {
      // A joined file's format that cannot be read leaves its audio measured by the first's.
      try {
        if (declared <= present) {
          formats[file] = ParseWavFormat(data + body, std::size_t(declared));
          formatted[file] = true;
        }
      } catch (const std::exception&) {
      }
    } else if (Is(header, "data") && file_has_audio) {
      found.push_back({body, std::size_t(std::min<std::uint64_t>(declared, present)), file});
    } else if (Is(header, "data") && file > 0) {
      const std::size_t bytes = std::size_t(std::min<std::uint64_t>(declared, present));
      file_has_audio = bytes > 0;
      const std::size_t block = formatted[file] ? formats[file].block_align : layout.format.block_align;
      const bool known = !WavSizeUnwritten(declared, block, present);
      if (bytes > 0) found.push_back({body, bytes, file, true, false, false, known ? declared : bytes});
    } else if (Is(header, "data")) {
      if (have_ds64 && declared == kSizeInDs64) {
        declared = ds64.data;
        layout.size_known = !Ds64SizeUnwritten(declared);
      } else {
        layout.size_known =
            !WavSizeUnwritten(declared, layout.have_format ? layout.format.block_align : 0, present);
      }
      layout.declared_audio_bytes = declared;
      // A size of 0 was never written, and the audio runs to the end, unless whole chunks
      // follow: then it was, and the chunk holds no audio (a data chunk among them may).
      audio_empty = declared == 0 && WholeChunksFrom(data, size, body);
      if (declared == 0 && !audio_empty) declared = present;
      layout.have_data = true;
      file_has_audio = !audio_empty;
      if (!audio_empty) found.push_back({body, std::size_t(std::min<std::uint64_t>(declared, present)), 0, true});
    } else if (layout.have_data && Is(header, "RIFF") && present >= 4 && std::memcmp(data + body, "WAVE", 4) == 0) {
      // A file joined after this one: its chunks follow its form type.
      formats.push_back(WavFormat());
      formatted.push_back(false);
      file_has_audio = false;
      pos = body + 4;
      continue;
    }
    if (declared > present) break;
    const std::size_t next = NextChunk(data, size, body, declared, layout.have_data);
    if (Is(header, "data")) after_data = next;
    if (next > size) break;
    pos = next;
  }
  if (stopped_at_bytes) {
    std::size_t at = pos, end = size;
    CutTags(data, at, end);
    // Of a block codec, only blocks are its audio: the bytes from the first that is none on
    // are stray.
    const std::size_t file = formats.size() - 1;
    end = at + WavBlockBytesHeld(formatted[file] ? formats[file] : layout.format, data + at, end - at);
    if (end > at && !AllZero(data + at, end - at)) {
      Found rest{at, end - at, formats.size() - 1};
      rest.trailing = true;
      rest.continues = at == after_data && !found.empty() && found.back().at + found.back().bytes <= at;
      found.push_back(rest);
    }
  }

  for (std::size_t i = 1; i < formats.size(); ++i)
    if (!formatted[i]) formats[i] = layout.format;
  formats[0] = layout.format;
  for (const Found& f : found) {
    WavPart part;
    part.at = f.at;
    part.bytes = f.bytes;
    part.format = formats[f.file];
    part.declared_bytes = f.declared;
    part.read = f.first && (f.file == 0 || (SameWavFormat(part.format, layout.format) &&
                                            WavDecodes(layout.format)));
    if (f.trailing) {
      // A few bytes are no music lost, nor worth reading: a writer's garbage, a pad.
      const double seconds = WavSecondsIn(part.format, part.bytes);
      if (seconds >= 0 && seconds <= kUntoldLossSeconds) continue;
      if (f.continues && WavDecodes(layout.format)) {
        // What the recorder wrote after its header's last sizes: the audio goes on. Another
        // decoder reads what the sizes say, and these bytes stand apart for it.
        layout.parts.back().bytes = f.at + f.bytes - layout.parts.back().at;
        continue;
      }
    }
    layout.parts.push_back(part);
  }
  return layout;
}

}  // namespace decodekit
