/*
 * Recognises the containers measured here, hands the bytes to the matching reader and drops
 * lengths no song could have. The first format that matches decides.
 */
#include "engine/decodekit/ContainerLength.h"

#include <cmath>

#include "engine/decodekit/AsfLength.h"
#include "engine/decodekit/DecodeLimits.h"
#include "engine/decodekit/MatroskaLength.h"
#include "engine/decodekit/Mp4Length.h"
#include "engine/decodekit/RawFramesLength.h"

namespace decodekit {

namespace {

// A length past any song transcribed is a damaged header's, no measure of the file's.
double Plausible(double seconds) {
  // Zero is kept as a length; NaN, infinity, negative and overlong values all become -1.
  return std::isfinite(seconds) && seconds >= 0 && seconds <= 10 * kMaxSongSeconds ? seconds : -1;
}

}  // namespace

// Asks the same four tests as MeasureContainer: a format added to one belongs in the other, or it
// is accepted here and left unmeasured there.
bool IsMeasuredContainer(const std::uint8_t* data, std::size_t size) {
  return IsMp4File(data, size) || IsAsfFile(data, size) || IsMatroskaFile(data, size) ||
         IsRawFrameStream(data, size);
}

ContainerLength MeasureContainer(const std::uint8_t* data, std::size_t size) {
  ContainerLength length;
  if (IsMp4File(data, size)) {
    length = MeasureMp4(data, size);
  } else if (IsAsfFile(data, size)) {
    length = AsfLength(data, size);
  } else if (IsMatroskaFile(data, size)) {
    length = MatroskaLength(data, size);
  } else if (IsRawFrameStream(data, size)) {
    length = RawFramesLength(data, size);
  }
  // Each length is judged by itself, so an implausible whole leaves a good held length standing.
  length.held_seconds = Plausible(length.held_seconds);
  length.whole_seconds = Plausible(length.whole_seconds);
  return length;
}

}  // namespace decodekit
