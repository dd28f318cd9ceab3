#include "engine/containers/AviSilentChunks.h"

#include <algorithm>

namespace decodekit {

namespace {

constexpr std::uint64_t kChunkHeader = 8;
// The least a chunk of one unit holds past its header: a chunk of no bytes may count for none.
constexpr std::uint64_t kLeastUnitChunk = kChunkHeader + 2;

void Header(ResumedStream& stream, const std::uint8_t* id, std::uint64_t size) {
  StreamPiece header;
  header.bytes.assign(id, id + 4);
  for (int i = 0; i < 4; ++i) header.bytes.push_back(std::uint8_t(size >> (8 * i)));
  stream.push_back(std::move(header));
}

void Zeros(ResumedStream& stream, std::uint64_t count) {
  if (count == 0) return;
  StreamPiece zeros;
  zeros.bytes.assign(std::size_t(count), 0);
  stream.push_back(std::move(zeros));
}

// A chunk of id whose whole length, header and padding included, is length (even, >= 8).
void Chunk(ResumedStream& stream, const std::uint8_t* id, std::uint64_t length) {
  Header(stream, id, length - kChunkHeader);
  Zeros(stream, length - kChunkHeader);
}

const std::uint8_t kJunk[4] = {'J', 'U', 'N', 'K'};

// The chunks standing for one stretch of length bytes, which take up to spare bytes more where
// the stretch is too short for its units (bytes went missing there).
void SilentChunks(ResumedStream& stream, std::uint64_t length, std::uint64_t& spare,
                  std::uint64_t& units, const SoundChunkForm& form) {
  if (form.sample_size == 0) {
    // One chunk a unit, the last taking what is left.
    const std::uint64_t chunks = std::min(units, (length + spare) / kLeastUnitChunk);
    units = chunks;
    if (chunks == 0) return Chunk(stream, kJunk, length);
    const std::uint64_t whole = std::max(length, chunks * kLeastUnitChunk);
    spare -= whole - length;
    const std::uint64_t each = whole / chunks & ~std::uint64_t(1);
    for (std::uint64_t i = 0; i + 1 < chunks; ++i) Chunk(stream, form.id, each);
    return Chunk(stream, form.id, whole - each * (chunks - 1));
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
  Zeros(stream, bytes + (bytes & 1));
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
