#pragma once
// A transport stream whose program table calls its MPEG audio or AAC (ADTS or LATM) "private
// data", as the M2TS form's writers do for sound its disc format lists no type for: the
// platform's demuxer then finds no stream it can read. The sound's own PES say what it is (an
// MPEG audio stream id, and the frames' sync word and layer); a table naming that type instead
// reads.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace decodekit {

struct TsSoundTypes {
  int table_pid = -1;                 // the program table's packets
  std::map<int, std::uint8_t> types;  // the type each stream called private data is, by its pid
  bool Empty() const { return types.empty(); }
};

// What the first program table in head calls private data and its PES show to be MPEG audio
// or AAC; empty for any other file.
TsSoundTypes MisnamedSoundOf(const std::uint8_t* head, std::size_t size);

// Bytes to read in place of data's own (which stand at base in the file): each program table
// section, whole in its packet and with its checksum right, that names a stream of types as
// private data, naming it by its type, with the checksum to match. Each packet is looked for
// at every 0x47 whose packet data holds whole, so damage that moves the packets hides none.
using TsPatch = std::pair<std::uint64_t, std::vector<std::uint8_t>>;
std::vector<TsPatch> SoundTypedTables(const TsSoundTypes& types, const std::uint8_t* data,
                                      std::size_t size, std::uint64_t base);

}  // namespace decodekit
