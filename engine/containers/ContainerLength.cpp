#include "engine/containers/ContainerLength.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/containers/AmrFrames.h"
#include "engine/containers/AsfLength.h"
#include "engine/containers/AuLength.h"
#include "engine/containers/AviLength.h"
#include "engine/containers/FlvLength.h"
#include "engine/containers/MatroskaLength.h"
#include "engine/containers/Mp4Length.h"
#include "engine/containers/OggLength.h"
#include "engine/containers/RawFramesLength.h"
#include "engine/containers/TsPackets.h"
#include "engine/containers/VocLength.h"
#include "engine/containers/W64Length.h"
#include "engine/audiodata/DecodeLimits.h"

namespace decodekit {

namespace {

// Enough of a file to recognise each container by.
constexpr std::size_t kHeadBytes = 64 * 1024;
// Enough of a file for the heads read to tell FLV, AVI, AU, VOC and W64 apart.
constexpr std::size_t kFormHeadBytes = 40;

// A length past any song transcribed is a damaged header's, no measure of the file's.
double Plausible(double seconds) {
  return std::isfinite(seconds) && seconds >= 0 && seconds <= 10 * kMaxSongSeconds ? seconds : -1;
}

}  // namespace

bool IsMeasuredContainer(const std::uint8_t* data, std::size_t size) {
  return IsMp4File(data, size) || IsAsfFile(data, size) || IsMatroskaFile(data, size) ||
         IsFlvFile(data, size) || IsAviFile(data, size) || IsAuFile(data, size) ||
         IsVocFile(data, size) || IsW64File(data, size) || IsRawFrameStream(data, size) ||
         IsAmrFile(data, size) || IsTransportStream(data, size) || IsOggSpeexFile(data, size);
}

ContainerLength MeasureContainer(const std::uint8_t* data, std::size_t size) {
  return MeasureContainer(MemorySource(data, size));
}

ContainerLength MeasureContainer(const ByteSource& file) {
  ContainerLength length;
  // Only the raw streams, a transport stream and Ogg Speex are recognised and measured read
  // whole: the others are recognised by their first box or header, read alone, and measured
  // from the file.
  // An M4A's first box alone: its media data may follow at once.
  const std::vector<std::uint8_t> box = file.ReadBytes(0, 8);
  if (IsMp4File(box.data(), box.size())) {
    length = MeasureMp4(file);
    length.pauses_timed = true;  // its tables time every sample: a jump is frames not decoded
  } else if (IsMatroskaFile(file, kHeadBytes)) {
    length = MatroskaLength(file);
    length.pauses_timed = true;
  } else if (const auto h = file.ReadBytes(0, kFormHeadBytes); IsFlvFile(h.data(), h.size())) {
    length = FlvLength(file);
  } else if (IsAviFile(h.data(), h.size())) {
    length = AviLength(file);
  } else if (IsAuFile(h.data(), h.size())) {
    length = AuLength(file);
  } else if (IsVocFile(h.data(), h.size())) {
    length = VocLength(file);
  } else if (IsW64File(h.data(), h.size())) {
    length = W64Length(file);
  } else if (IsAsfFile(h.data(), h.size())) {
    length = AsfLength(file);
    length.pauses_timed = true;
  } else {
    // These measures read the file whole.
    const std::vector<std::uint8_t> bytes = file.ReadBytes(0, std::size_t(file.Size()));
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    if (IsRawFrameStream(data, size)) {
      length = RawFramesLength(data, size);
    } else if (IsAmrFile(data, size)) {
      length = AmrFramesLength(data, size);
    } else if (IsTransportStream(data, size)) {
      length = TsLength(data, size);
    } else if (IsOggSpeexFile(data, size)) {
      length = OggLength(data, size);
    }
  }
  length.held_seconds = Plausible(length.held_seconds);
  length.whole_seconds = Plausible(length.whole_seconds);
  length.estimated &= length.whole_seconds >= 0;
  length.missing_from_seconds = Plausible(length.missing_from_seconds);
  length.repeated_seconds = std::max(0.0, Plausible(length.repeated_seconds));
  length.twice_passed_seconds = std::max(0.0, Plausible(length.twice_passed_seconds));
  length.damaged_seconds = std::max(0.0, Plausible(length.damaged_seconds));
  return length;
}

}  // namespace decodekit
