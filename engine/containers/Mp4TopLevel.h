#pragma once
// The top-level boxes of an MP4 file, read from the file box by box. Where the walk loses its
// place (a box of type zero, a size smaller than its header, a type no writer gives that runs
// past the end), it finds the next movie, fragment or media data box by its signature and
// goes on from there; what is left when none follows (tags, a writer's zeros, a short run of
// junk) is neither a box nor a cut, unless it is what a download left unfinished leaves
// (FileTail.h).
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/containers/ByteSource.h"

namespace decodekit {
namespace mp4 {

struct TopBox {
  std::uint8_t type[4] = {0, 0, 0, 0};
  std::uint64_t at = 0;      // where the box starts in the file
  std::uint64_t header = 8;  // its header's bytes
  std::uint64_t size = 0;    // the bytes it declares, header and body
  bool past_end = false;     // it runs past the end of the file
};

// Where the walk lost its place, and the box it found after it.
struct LostPlace {
  std::uint64_t at = 0;
  std::uint64_t found = 0;
  // What stood there carried a type writers give: the box before it ended where it should.
  bool known_type = false;
  // The last fragment box before it, since the last box found: the fragment the lost place
  // may lie in; -1 where none.
  std::int64_t fragment_at = -1;
};

struct TopLevel {
  // A box of a type writers give runs past the end: the file was cut short.
  bool cut = false;
  // The walk lost its place in the middle of the file and found a box after it: damage.
  bool resynchronised = false;
  // Cut by zeros to the end of the file where the rest of it should be (see FileTail.h):
  // their bytes, which the file was made to hold.
  std::uint64_t unfinished_zeros = 0;
  // Each place lost, up to kMostLostPlaces; past them, places_overflowed.
  std::vector<LostPlace> lost;
  bool places_overflowed = false;
};

constexpr std::size_t kMostLostPlaces = 1024;

// The top-level types writers give, the last of which may run to the end of the file (size 0).
bool KnownTopType(const std::uint8_t* type);

// Calls visit for each top-level box in the order of the file, the one past its end too,
// until it returns false.
TopLevel WalkTopLevel(const ByteSource& file, const std::function<bool(const TopBox&)>& visit);

}  // namespace mp4
}  // namespace decodekit
