#pragma once
// A Core Audio Format file of packets of a compressed encoding (ALAC): its description, its
// magic cookie, its packet table's counts and the sizes of the packets its bytes hold whole,
// for a decoder of that encoding in another container to be handed them. Every size and count
// is bounded by the chunk that holds it and by the file.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/ByteSource.h"

namespace decodekit {

struct CafPackets {
  std::string format;  // the description's encoding, four characters ("alac")
  double sample_rate = 0;
  std::uint32_t channels = 0;
  std::uint32_t frames_per_packet = 0;
  std::vector<std::uint8_t> cookie;  // the magic cookie chunk's bytes
  // The packet table's counts: packets listed, and of their frames the valid ones, those
  // primed before them and the remainder after.
  bool has_table = false;
  std::uint64_t listed_packets = 0;
  std::uint64_t valid_frames = 0, priming_frames = 0, remainder_frames = 0;
  // The sizes of the packets listed that lie whole in the file, from the first on; their bytes
  // follow one another from data_at.
  std::vector<std::uint32_t> sizes;
  std::uint64_t data_at = 0;
  // No packet table was found (lost with a cut): the sizes are those of the whole packets
  // found by their own bounds, each holding frames_per_packet.
  bool bounds_found = false;
  // The frames of the last packet listed, by its own header; 0 where it is not in the file.
  std::uint64_t last_packet_frames = 0;
  // The data chunk, the packets or the packet table run past the end of the file.
  bool cut = false;
  // A range missing in the middle of the packets, which the data chunk's size and the packet
  // table that ends the file say how long it is: the packets it touched stand as zeros of
  // their size, from hole_from in the file, and those after it follow from hole_resume. The
  // sizes then hold every packet listed. hole_zeros is 0 where no range is missing.
  std::uint64_t hole_from = 0, hole_zeros = 0, hole_resume = 0;
  // Where a CAF file joined after this one's chunks begins (`cat a.caf b.caf`); 0 where none.
  std::uint64_t joined_at = 0;
  // What does not add up (a count past its chunk, a table that lists more bytes than the data
  // chunk holds); empty where all does.
  std::string fault;

  std::uint64_t PacketBytes() const;
  // The frames a decoder makes of the whole file, and of the packets the file holds.
  std::uint64_t WholeFrames() const;
  std::uint64_t HeldFrames() const;
};

// The packets of the CAF file the source holds; false for a file that is no CAF, or of an
// encoding of samples (no packet table is needed to read those).
bool ReadCafPackets(const ByteSource& file, CafPackets& out);

// The ALAC configuration its magic cookie carries (24 bytes: as the cookie's 'alac' atom
// holds it after its version, or the cookie itself); empty where it carries none.
std::vector<std::uint8_t> AlacConfig(const std::vector<std::uint8_t>& cookie);

}  // namespace decodekit
