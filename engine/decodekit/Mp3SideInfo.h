#pragma once
// What a layer 3 frame's side information says of its granules, and which frames it shows out
// of step with the stream: the evidence that a frame decoding far louder than the song was
// damaged, where a loud moment of the music's own has none.
#include <cstddef>
#include <vector>

namespace decodekit {

struct Mp3Granules {
  bool read = false;        // a layer 3 frame whose side information is all there
  bool crc_failed = false;  // it carries a check that its bytes fail
  // Its granules claim more bits than the frame and the reservoir before it can hold, or more
  // values than a granule has: fields no encoder writes.
  bool overruns = false;
  int granules = 0;
  int channels = 0;
  // By granule and channel: global_gain, -1 where the granule codes nothing; whether it codes
  // short blocks (whose gain stands up to 25 steps above long blocks' for the same music); and
  // big_values, how many value pairs it codes.
  int gain[2][2] = {};
  bool short_blocks[2][2] = {};
  int values[2][2] = {};
};

// The frame of bytes bytes at frame, header included; not read where it is no layer 3 frame.
Mp3Granules ReadMp3Granules(const unsigned char* frame, int bytes);

// A granule's gain this many steps (of 1.5 dB, so 18 dB) above the coded granules on both
// sides of it, in its channel, is out of step where it codes as many values as they do, half
// at least (a granule that codes a few values only, as a side channel may, is quantized
// coarsely: its gain stands high and its sound low). Music does so too (a short loud hit over
// quiet music, by up to 45 steps through lame): this is evidence that the decoded level must
// back, a burst far above the music on both sides and past the song's own hits.
constexpr int kGainLeapSteps = 12;
// A granule of short blocks beside one of long blocks must stand this much higher besides.
constexpr int kShortBlockSteps = 16;

// The frames, by their place in frames, whose check fails, whose granules overrun, or one of
// whose granules' gain is out of step.
std::vector<std::size_t> OutOfStepFrames(const std::vector<Mp3Granules>& frames);

}  // namespace decodekit
