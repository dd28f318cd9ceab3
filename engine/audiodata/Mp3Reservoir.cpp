#include "engine/audiodata/Mp3Reservoir.h"

namespace decodekit {

namespace {

int Bits(const unsigned char* p, int& at, int count) {
  int value = 0;
  for (int k = 0; k < count; ++k, ++at) value = value << 1 | (p[at / 8] >> (7 - at % 8) & 1);
  return value;
}

}  // namespace

Mp3MainData ReadMp3MainData(const unsigned char* frame, int bytes) {
  Mp3MainData out;
  if (frame == nullptr || bytes < 4 || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return out;
  if ((frame[1] >> 1 & 3) != 1) return out;  // not layer III
  const bool mpeg1 = (frame[1] >> 3 & 3) == 3;
  const bool mono = frame[3] >> 6 == 3;
  const int channels = mono ? 1 : 2;
  const int side_bytes = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const int start = 4 + ((frame[1] & 1) == 0 ? 2 : 0);  // after the check word, if any
  if (bytes < start + side_bytes) return out;
  const unsigned char* side = frame + start;
  int at = 0;
  out.begin = Bits(side, at, mpeg1 ? 9 : 8);
  at += mpeg1 ? (mono ? 5 : 3) + 4 * channels : (mono ? 1 : 2);  // private bits, scfsi
  // Each granule's part2_3_length opens its fields, 59 bits of MPEG 1's and 63 of MPEG 2's.
  long spent_bits = 0;
  for (int gr = 0; gr < (mpeg1 ? 2 : 1); ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      spent_bits += Bits(side, at, 12);
      at += mpeg1 ? 47 : 51;
    }
  }
  // Main data ends inside a byte at most: the next frame's may begin in the byte after it.
  const long own = bytes - start - side_bytes;
  out.unspent = int(own + out.begin - spent_bits / 8);
  out.read = true;
  return out;
}

}  // namespace decodekit
