/*
 * Finds size table entries that claim more bytes than their chunk has room for, and builds a
 * stream of the file with those entries replaced. The chunk offsets of the tracks go into one
 * sorted list first, since chunks of different tracks may lie between one another. Each repair
 * then becomes a four-byte piece between untouched ranges of the file, which needs the repairs in
 * ascending order, as the search leaves them.
 */
#include "engine/containers/Mp4SampleSizes.h"

#include <algorithm>

namespace decodekit {
namespace mp4 {

namespace {

// More entries than one damaged field gives: a table this far off is no damage of a size.
constexpr std::size_t kMostRepairs = 64;
// More chunks than a measure looks through (an hour of AAC at a chunk a frame).
constexpr std::size_t kMostChunks = std::size_t(1) << 20;

}  // namespace

std::vector<SizeRepair> DamagedSizes(const std::vector<Track>& tracks, const std::uint8_t* movie_bytes,
                                     std::uint64_t movie_at,
                                     const std::vector<std::pair<std::uint64_t, std::uint64_t>>& media) {
  std::vector<std::uint64_t> starts;
  for (const Track& track : tracks) {
    if (!track.valid || !track.chunks || track.stsc_entries == 0) continue;
    if (starts.size() + track.chunk_count > kMostChunks) return {};
    for (std::uint64_t chunk = 0; chunk < track.chunk_count; ++chunk)
      starts.push_back(BigEndian(track.chunks + chunk * std::uint64_t(track.chunk_width), track.chunk_width));
  }
  std::sort(starts.begin(), starts.end());
  std::vector<SizeRepair> repairs;
  bool too_many = false;
  for (const Track& track : tracks) {
    if (!track.valid || !track.chunks || track.constant_size > 0 || !track.sizes) continue;
    EachChunk(track, [&](std::uint64_t offset, std::uint64_t first, std::uint64_t in_chunk) {
      const auto box = std::find_if(media.begin(), media.end(), [offset](const auto& body) {
        return offset >= body.first && offset < body.second;
      });
      if (box == media.end() || in_chunk == 0) return true;
      // Strictly greater, so that chunks sharing one offset do not bound each other to no room at
      // all.
      const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
      const std::uint64_t end = next != starts.end() ? std::min(*next, box->second) : box->second;
      const std::uint64_t room = end - offset;
      std::uint64_t sum = 0, largest = 0, largest_at = first;
      for (std::uint64_t i = first; i < first + in_chunk; ++i) {
        const std::uint64_t size = SampleSize(track, i);
        sum += size;
        if (size > largest) largest = size, largest_at = i;
      }
      if (sum <= room) return true;
      // The largest entry is the damaged one where the others leave it room.
      const std::uint64_t others = sum - largest;
      // With room 400 and sizes 100, 9000 and 120, the others take 220 and the entry becomes 180.
      // Where the others alone fill the room, no single entry explains the excess and the chunk is
      // left as it stands.
      if (others >= room || room - others > 0xFFFFFFFFu) return true;
      if (repairs.size() == kMostRepairs) {
        too_many = true;
        return false;
      }
      // The table points into movie_bytes, so its distance from there plus movie_at is its place
      // in the file.
      const std::uint64_t entry = std::uint64_t(track.sizes - movie_bytes) + 4 * largest_at;
      repairs.push_back({movie_at + entry, std::uint32_t(room - others)});
      return true;
    });
  }
  // Past the limit the repairs already found are dropped too.
  if (too_many) return {};
  std::sort(repairs.begin(), repairs.end(),
            [](const SizeRepair& a, const SizeRepair& b) { return a.at < b.at; });
  return repairs;
}

ResumedStream WithSizesRepaired(std::uint64_t file_size, const std::vector<SizeRepair>& repairs) {
  ResumedStream stream;
  if (repairs.empty()) return stream;
  std::uint64_t at = 0;
  for (const SizeRepair& repair : repairs) {
    // Overlapping, unsorted or out-of-file repairs give an empty stream, the same as no repairs.
    if (repair.at < at || repair.at + 4 > file_size) return {};
    if (repair.at > at) stream.push_back({at, repair.at, {}});
    StreamPiece size;
    // High byte first, as the table stores it: 180 becomes 00 00 00 B4.
    for (int i = 3; i >= 0; --i) size.bytes.push_back(std::uint8_t(repair.size >> (8 * i)));
    stream.push_back(std::move(size));
    at = repair.at + 4;
  }
  if (at < file_size) stream.push_back({at, file_size, {}});
  return stream;
}

}  // namespace mp4
}  // namespace decodekit
