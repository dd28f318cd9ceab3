#pragma once
// What an MPEG transport stream (TS, and M2TS with its four-byte time before each packet) says
// of its sound: a run of 188-byte packets, each opening with 0x47, each with a counter that
// steps by one from packet to packet of its stream, and the sound's PES packets, each
// announcing its length and the time of its first frame.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open with packets of one of the two sizes in a row, each opening with 0x47.
bool IsTransportStream(const std::uint8_t* data, std::size_t size);

// Of the 188-byte packet at packet: its stream's pid, and where its payload begins (0 where
// it carries none). Inline: the tools that patch a stream's packets link no length walk.
inline int TsPidOf(const std::uint8_t* packet) { return (packet[1] & 0x1F) << 8 | packet[2]; }
inline std::size_t TsPayloadOf(const std::uint8_t* packet) {
  const int control = (packet[3] >> 4) & 3;
  if (!(control & 1)) return 0;
  const std::size_t at = control & 2 ? 5 + std::size_t(packet[4]) : 4;
  return at < 188 ? at : 0;
}

// Held: what the sound's PES packets cover by their times, each up to the next one's, and the
// last what its frames play by their headers (RawFramesLength.h; of Opus, what its access units
// name, trims taken off, TsOpusUnits.h), or else by its size. Across a
// join of two recordings (the counters starting again from 0 between two whole PES) or a
// discontinuity the stream flags, where the times may jump anywhere, a PES lasts what its bytes
// last at the rate of the others. Damage (a counter broken inside a PES, or running on from
// elsewhere between two, as where a segment of a live stream was missed; lost packets; a PES
// short of the length it announces; whole PES gone where the counter runs on unbroken past
// them, told by a time step far past what the frames before it play) holds the time up to the next PES, which the decoder may
// not read, and missing_from_seconds says where on that timeline the first of it begins. Music
// the times pass again (a range written twice) is held once, and counted in repeated_seconds.
// Zeros or damage standing in place of the stream hold no more than their bytes could: a step
// past that runs across a jump in the times they hid (two recordings joined), held by the
// bytes. Past damage before a whole PES, the stream read on is the file without each run of
// damaged PES, and the time each run held goes in as silence at its place (TsReadOn.h).
// Cut: the last packet is short, or text stands where the next packet's sync byte should,
// running to the end, or zeros do, more than 8 KiB or beginning at the boundary of a
// download's piece, but after a stream a writer closed, its last PES whole, with null packets
// up to a whole aligned unit of M2TS. A stream that ends on a whole packet inside a PES, as a
// recorder stopped mid-broadcast or a camera's split leaves it, is no cut, and that PES is not
// held, where its packets came whole and in order: one with packets lost or damaged is damage
// from where it begins, holding what it announces or what its bytes and the damage held; nor are the PES before the first table of programs, which a decoder does not read, nor, of
// LOAS (LATM) sound, those before the first frame that carries the stream format. None for a stream
// whose sound's PES packets carry no times.
ContainerLength TsLength(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
