#include "engine/containers/ContainerLength.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/containers/AsfLength.h"
#include "engine/decodekit/DecodeLimits.h"
#include "engine/containers/MatroskaLength.h"
#include "engine/containers/Mp4Length.h"
#include "engine/containers/RawFramesLength.h"
#include "engine/containers/TsPackets.h"

namespace decodekit {

namespace {

// Enough of a file to recognise each container by.
constexpr std::size_t kHeadBytes = 64 * 1024;

// A length past any song transcribed is a damaged header's, no measure of the file's.
double Plausible(double seconds) {
  return std::isfinite(seconds) && seconds >= 0 && seconds <= 10 * kMaxSongSeconds ? seconds : -1;
}

}  // namespace

bool IsMeasuredContainer(const std::uint8_t* data, std::size_t size) {
  return IsMp4File(data, size) || IsAsfFile(data, size) || IsMatroskaFile(data, size) ||
         IsRawFrameStream(data, size) || IsTransportStream(data, size);
}

ContainerLength MeasureContainer(const std::uint8_t* data, std::size_t size) {
  return MeasureContainer(MemorySource(data, size));
}

ContainerLength MeasureContainer(const ByteSource& file) {
  ContainerLength length;
  // Only an ASF file is recognised by its head read whole: the others are recognised by
  // their first box or header, read alone.
  const std::vector<std::uint8_t> box = file.ReadBytes(0, 8);
  if (IsMp4File(box.data(), box.size())) {
    length = MeasureMp4(file);
  } else if (IsMatroskaFile(file, kHeadBytes)) {
    length = MatroskaLength(file);
    length.pauses_timed = true;
  } else {
    // These measures read the file whole.
    const std::vector<std::uint8_t> bytes = file.ReadBytes(0, std::size_t(file.Size()));
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    if (IsAsfFile(data, size)) {
      length = AsfLength(data, size);
      length.pauses_timed = true;
    } else if (IsRawFrameStream(data, size)) {
      length = RawFramesLength(data, size);
    } else if (IsTransportStream(data, size)) {
      length = TsLength(data, size);
    }
  }
  length.held_seconds = Plausible(length.held_seconds);
  length.whole_seconds = Plausible(length.whole_seconds);
  length.damage_from_seconds = Plausible(length.damage_from_seconds);
  length.repeated_seconds = std::max(0.0, Plausible(length.repeated_seconds));
  return length;
}

}  // namespace decodekit
