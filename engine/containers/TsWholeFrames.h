#pragma once
// The whole frames inside a run of damaged PES of a transport stream's sound, handed the
// platform decoder in PES of their own: it decodes every frame of a PES whose length matches
// its frames, where a PES cut short by damage gives it scraps. ADTS, AC-3, E-AC-3 and MPEG
// audio frames each name their length, so a frame is known whole where its bytes all came in
// unbroken packets and the next frame, or the end of its PES, follows where that length says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/containers/ResumedStream.h"

namespace decodekit {

// The transport stream's layout and its sound's stream.
struct TsSound {
  std::size_t stride = 188;  // 192 for M2TS
  std::size_t lead = 0;      // bytes before each packet's 0x47
  int pid = -1;
  std::uint64_t first_pes_at =
      0;  // the packet opening a PES of it, whose first frame is the stream's
};

// Frames kept of a damaged run, in a PES of their own.
struct TsKeptFrames {
  double seconds = 0;     // the time of the first, as the stream's PES times count it
  double lasts = 0;       // the seconds they play
  ResumedStream packets;  // the PES, packetised on the sound's pid (the file's bytes and ours)
};

// What stands in place of a damaged run: its whole frames, in time order, and packets of the
// clock alone after them, stepping on from the clock before the run to the one after it, so
// that the decoder finds no jump in the clock where the run's packets were left out: at a jump
// it times the sound after it by a clock of its own, and what it holds before it by either.
struct TsRunInPlace {
  std::vector<TsKeptFrames> frames;
  ResumedStream clock;
};

// Of the damaged run of packets from..to (from opens a PES of the sound; to opens the next
// whole one, or is the file's end): the frames whole in it, with their time: those that run
// on unbroken from the opening of a PES, at its time, and those that run up to the end of a
// PES whose opening was lost, at the time of the one after it (of MPEG audio of layer III none
// of these, which lean on the bytes of frames lost). Their packets' counters follow on from the
// packet at from. Nothing of LOAS frames, nor where the stream's first frame is of none of
// these streams.
TsRunInPlace TsWholeFramesIn(const std::uint8_t* data, std::size_t size, const TsSound& sound,
                             std::uint64_t from, std::uint64_t to);

}  // namespace decodekit
