#include "engine/containers/AviSilentChunks.h"

#include <algorithm>

#include "engine/containers/SilentMp3Frame.h"

namespace decodekit {

namespace {

constexpr std::uint64_t kChunkHeader = 8;

void Header(ResumedStream& stream, const std::uint8_t* id, std::uint64_t size) {
  StreamPiece header;
  header.bytes.assign(id, id + 4);
  for (int i = 0; i < 4; ++i) header.bytes.push_back(std::uint8_t(size >> (8 * i)));
  stream.push_back(std::move(header));
}

void Filled(ResumedStream& stream, std::uint64_t count, std::uint8_t byte) {
  if (count == 0) return;
  StreamPiece run;
  run.bytes.assign(std::size_t(count), byte);
  stream.push_back(std::move(run));
}

// A chunk of id whose whole length, header and padding included, is length (even, >= 8).
void Chunk(ResumedStream& stream, const std::uint8_t* id, std::uint64_t length,
           std::uint8_t byte = 0) {
  Header(stream, id, length - kChunkHeader);
  Filled(stream, length - kChunkHeader, byte);
}

const std::uint8_t kJunk[4] = {'J', 'U', 'N', 'K'};

// The silent MP3 frame a chunk of each bytes in all holds, header and padding included; empty
// where the sound is no MP3 or no frame fits.
std::vector<std::uint8_t> SilentFrame(const SoundChunkForm& form, std::uint64_t each) {
  if (form.mp3_header.size() != 4 || each <= kChunkHeader) return {};
  return SilentMp3Frame(form.mp3_header.data(), std::size_t(each - kChunkHeader));
}

// A chunk of one frame's silence: a silent MP3 frame of frame_bytes, its chunk as long (bytes
// between frames would lose the parser its place, and the decoder the reservoir the next frame
// takes), its header then zeros, short as text for the platform decoder's helper; else the
// bytes of silence, of length bytes in all.
void FrameChunk(ResumedStream& stream, const SoundChunkForm& form, std::uint64_t length,
                const std::vector<std::uint8_t>& frame) {
  if (frame.size() < 4) return Chunk(stream, form.id, length, form.silence);
  Header(stream, form.id, frame.size());
  StreamPiece head;
  head.bytes.assign(frame.begin(), frame.begin() + 4);
  stream.push_back(std::move(head));
  Filled(stream, frame.size() - 4 + (frame.size() & 1), 0);
}

// The chunks standing for one stretch of length bytes, which take up to spare bytes more where
// the stretch is too short for its units (bytes went missing there).
void SilentChunks(ResumedStream& stream, std::uint64_t length, std::uint64_t& spare,
                  std::uint64_t& units, const SoundChunkForm& form) {
  if (form.sample_size == 0) {
    // One chunk a unit, of the bytes the sound's chunks hold on average, or fewer where the
    // stretch holds less: the decoder may count the chunks, or their bytes.
    const std::uint64_t fits = units > 0 ? (length + spare) / units & ~std::uint64_t(1) : 0;
    std::uint64_t each = std::max<std::uint64_t>(
        kChunkHeader + 2,
        std::min(fits, kChunkHeader + ((form.chunk_bytes + 1) & ~std::uint64_t(1))));
    // Of MP3, each chunk just holds its silent frame: a chunk counts for a frame whatever its
    // bytes, and the stretch's rest goes to the JUNK chunk.
    const std::vector<std::uint8_t> frame = SilentFrame(form, each);
    if (!frame.empty()) each = kChunkHeader + frame.size() + (frame.size() & 1);
    std::uint64_t chunks = std::min(units, (length + spare) / each);
    const auto rest = [&] { return chunks * each >= length ? 0 : length - chunks * each; };
    while (chunks > 0 && rest() != 0 && rest() < kChunkHeader) --chunks;
    units = chunks;
    if (chunks == 0) return Chunk(stream, kJunk, length);
    if (chunks * each > length) spare -= chunks * each - length;
    for (std::uint64_t i = 0; i < chunks; ++i) FrameChunk(stream, form, each, frame);
    if (rest() > 0) Chunk(stream, kJunk, rest());
    return;
  }
  // One chunk of the units' bytes, a JUNK chunk of the rest (none, or a header at the least).
  const std::uint64_t room = length + spare - kChunkHeader;
  std::uint64_t bytes = std::min(units, room / form.sample_size) * form.sample_size;
  if (bytes + (bytes & 1) > room) bytes -= form.sample_size;
  const auto rest = [&]() -> std::uint64_t {
    const std::uint64_t taken = kChunkHeader + bytes + (bytes & 1);
    return taken >= length ? 0 : length - taken;
  };
  while (bytes > 0 && rest() != 0 && rest() < kChunkHeader) bytes -= form.sample_size;
  units = bytes / form.sample_size;
  if (bytes == 0) return Chunk(stream, kJunk, length);
  const std::uint64_t taken = kChunkHeader + bytes + (bytes & 1);
  if (taken > length) spare -= taken - length;
  Header(stream, form.id, bytes);
  Filled(stream, bytes + (bytes & 1), form.silence);
  if (rest() > 0) Chunk(stream, kJunk, rest());
}

}  // namespace

ResumedStream WithStretchesSilentChunks(std::uint64_t file_size,
                                        std::vector<SilentStretch>& stretches,
                                        const SoundChunkForm& form, std::uint64_t spare) {
  ResumedStream stream;
  std::uint64_t at = 0;
  for (SilentStretch& stretch : stretches) {
    const std::uint64_t length = stretch.end - stretch.at;
    if (stretch.at < at || stretch.end > file_size || stretch.end < stretch.at + kChunkHeader ||
        length % 2 != 0)
      return {};
    if (stretch.at > at) stream.push_back({at, stretch.at, {}});
    SilentChunks(stream, length, spare, stretch.units, form);
    at = stretch.end;
  }
  if (at < file_size) stream.push_back({at, file_size, {}});
  return stream;
}

}  // namespace decodekit
