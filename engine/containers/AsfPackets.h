#pragma once
// The walk through an ASF data object's packets of one fixed size, for the times at which one
// sound stream's media objects begin. Where damage makes the walk lose its place (a range
// written twice, zeros, bytes missing), it finds the next packet by its signature and goes on.
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ResumedStream.h"

namespace decodekit {

struct AsfPacketRange {
  std::uint64_t begin = 0;  // the first packet
  std::uint64_t end = 0;    // the end of the data object, within the bytes there are
  std::uint32_t packet_size = 0;
  int sound_stream = 0;            // the stream whose times are gathered
  std::bitset<128> streams;        // each stream number the header declares
  std::uint64_t last_send_ms = 0;  // no packet is sent later (the play duration)
};

struct AsfSoundTimes {
  bool found = false;  // a media object of the sound stream was read
  // The seconds the sound stream's media objects cover, from the first to the last and one
  // object's length on, less the gaps.
  double covered_seconds = 0;
  // Jumps in the sound's times between packets that follow each other in order: silence the
  // file leaves out on purpose (a recording paused), no damage.
  double gap_seconds = 0;
  bool lost_place = false;  // some bytes were not packets and were passed over
  // Where no packet is found after the last one read, the seconds the bytes left would hold
  // at the pace of the packets read.
  double lost_at_end_seconds = 0;
  // The latest time a sound object begins at, in the file's milliseconds (preroll included).
  std::uint64_t last_sound_ms = 0;
  // Each stretch passed over where bytes came or went, before a packet found again: from the
  // packet before the place lost (its end is in doubt), up to kMostAsfStretches; past them,
  // stretches_overflowed.
  Stretches lost;
  bool stretches_overflowed = false;
};

constexpr std::size_t kMostAsfStretches = 1024;

// Reads each packet's fields and its payloads' heads from the file, never their data.
AsfSoundTimes WalkAsfPackets(const ByteSource& file, const AsfPacketRange& range);

}  // namespace decodekit
