#include "engine/decodekit/ContainerLength.h"

#include "engine/decodekit/Mp4Length.h"

namespace decodekit {

bool IsMeasuredContainer(const std::uint8_t* data, std::size_t size) { return IsMp4File(data, size); }

ContainerLength MeasureContainer(const std::uint8_t* data, std::size_t size) {
  ContainerLength length;
  if (IsMp4File(data, size)) length = MeasureMp4(data, size);
  return length;
}

}  // namespace decodekit
