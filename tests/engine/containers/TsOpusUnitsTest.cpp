// What the Opus access units of a transport stream's PES last by their own bytes: each unit's
// control header names its size (in bytes of 255 and a last one below) and any trims, and its
// packet's TOC byte the frames; units that do not fill the bytes exactly name no length.
#include "engine/containers/TsOpusUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kStartTrim = 0x10, kEndTrim = 0x08, kExtension = 0x04;

// One unit of a CELT packet of 20 ms frames (config 31), size bytes long, code 0 (one frame).
Bytes Unit(std::size_t size, std::uint8_t flags = 0, int start_trim = 0, int end_trim = 0) {
  Bytes unit = {0x7F, std::uint8_t(0xE0 | flags)};
  std::size_t left = size;
  for (; left >= 255; left -= 255) unit.push_back(0xFF);
  unit.push_back(std::uint8_t(left));
  if (flags & kStartTrim)
    unit.insert(unit.end(), {std::uint8_t(start_trim >> 8), std::uint8_t(start_trim)});
  if (flags & kEndTrim)
    unit.insert(unit.end(), {std::uint8_t(end_trim >> 8), std::uint8_t(end_trim)});
  if (flags & kExtension) unit.insert(unit.end(), {2, 0xAA, 0xBB});
  unit.push_back(31 << 3);
  unit.insert(unit.end(), size - 1, 0x55);
  return unit;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

TEST(TsOpusUnits, UnitsLastTheirPacketsFramesWithTheirTrimsTakenOff) {
  const Bytes dts = {0x7F, 0xFE, 0x80, 0x01, 0x00};
  Bytes cut_unit = Unit(120);
  cut_unit.pop_back();
  const struct {
    const char* name;
    Bytes bytes;
    double seconds;
    double start_trim;
  } cases[] = {
      {"one unit", Unit(120), 0.020, 0},
      {"five units, one over 255 bytes", Cat({Unit(120), Unit(264), Unit(510), Unit(255), Unit(1)}),
       0.100, 0},
      {"the stream's first, its start trimmed", Cat({Unit(120, kStartTrim, 312), Unit(120)}),
       0.040 - 312 / 48000.0, 312 / 48000.0},
      {"the stream's last, its end trimmed", Unit(120, kEndTrim, 0, 648), 0.020 - 648 / 48000.0, 0},
      {"both trimmed, an extension after them",
       Unit(120, kStartTrim | kEndTrim | kExtension, 100, 200), 0.020 - 300 / 48000.0,
       100 / 48000.0},
      {"the last unit cut short", Cat({Unit(120), cut_unit}), -1, 0},
      {"other bytes after a unit", Cat({Unit(120), {0x0B, 0x77, 0x00}}), -1, 0},
      {"a size that runs past the bytes", Bytes{0x7F, 0xE0, 0xFF}, -1, 0},
      {"a DTS frame", dts, -1, 0},
  };
  for (const auto& c : cases) {
    const decodekit::OpusUnitsLength length =
        decodekit::OpusAccessUnitsLength(c.bytes.data(), c.bytes.size());
    EXPECT_NEAR(length.seconds, c.seconds, 1e-9) << c.name;
    if (c.seconds >= 0) {
      EXPECT_NEAR(length.start_trim, c.start_trim, 1e-9) << c.name;
    }
  }
  EXPECT_FALSE(decodekit::OpensOpusAccessUnit(dts.data(), dts.size()));
  const Bytes unit = Unit(120);
  EXPECT_TRUE(decodekit::OpensOpusAccessUnit(unit.data(), unit.size()));
}
