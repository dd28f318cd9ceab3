#pragma once
// The bit reservoir of a layer III stream: a frame's main data may begin in the frames before
// it (main_data_begin bytes back from its own), but never inside the main data of the frame
// before, which an encoder has spent. After a range gone that ends on a frame's boundary, the
// frame after it reaches back into bytes the frame before it spent: no encoder writes that.
#include <cstdint>

namespace decodekit {

struct Mp3MainData {
  bool read = false;  // a layer III frame whose side information is all there
  int begin = 0;      // main_data_begin: bytes back from the frame's own main data
  int unspent = 0;    // of the frame's own bytes after its main data ends; < 0 past them
};

// The frame of bytes bytes at frame, header included.
Mp3MainData ReadMp3MainData(const unsigned char* frame, int bytes);

// Whether a frame whose main data begins begin bytes back reaches into what the frame right
// before it (before) spent.
inline bool ReachesIntoSpent(const Mp3MainData& before, const Mp3MainData& frame) {
  return before.read && frame.read && before.unspent >= 0 && frame.begin > before.unspent;
}

}  // namespace decodekit
