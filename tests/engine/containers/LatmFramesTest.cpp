// LATM streams as ffmpeg writes them, most frames taking the format of one before: rewritten
// with the format in every frame, they decode to the very samples they did, frame for frame;
// a stream that needs nothing, and other bytes, are left alone.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/LatmFrames.h"
#include "tests/engine/containers/LatmFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class LatmFrames : public latm_fixture::LatmFixture {
 protected:
  LatmFrames() : LatmFixture(3) {}
  // The samples ffmpeg decodes from the bytes.
  Bytes Decoded(const Bytes& bytes) { return DecodedAs("in.latm", {"-f", "loas"}, {}, bytes); }
};

// Each whole frame's first payload bit, which says it takes the format of one before.
std::vector<int> FormatTaken(const Bytes& bytes, std::size_t at = 0) {
  std::vector<int> taken;
  while (at + 4 <= bytes.size() && bytes[at] == 0x56 && (bytes[at + 1] & 0xE0) == 0xE0) {
    const std::size_t end = at + 3 + (std::size_t(bytes[at + 1] & 0x1F) << 8 | bytes[at + 2]);
    if (end > bytes.size()) break;  // a frame cut short
    taken.push_back(bytes[at + 3] >> 7);
    at = end;
  }
  return taken;
}

TEST_F(LatmFrames, EveryFrameCarriesTheFormatAndDecodesAsBefore) {
  const QStringList latm = {"-c:a", "aac", "-f", "latm"};
  const std::pair<const char*, QStringList> writers[] = {
      {"stereo.latm", QStringList{"-ac", "2"} + latm},
      {"mono.latm", QStringList{"-ac", "1"} + latm},
      {"16 kHz mono.latm", QStringList{"-ac", "1", "-ar", "16000"} + latm},
      {"48 kbps.latm", QStringList{"-ac", "2", "-b:a", "48k"} + latm},
  };
  for (const auto& [name, arguments] : writers) {
    const Bytes bytes = Make(name, arguments);
    ASSERT_GT(bytes.size(), 1000u) << name;
    const std::vector<int> before = FormatTaken(bytes);
    ASSERT_GT(before.size(), 40u) << name;
    ASSERT_EQ(before[1], 1) << name << ": the writer's second frame takes the first's format";
    const Bytes view = decodekit::LatmWithFormatInEveryFrame(bytes.data(), bytes.size());
    const std::vector<int> after = FormatTaken(view);
    EXPECT_EQ(after, std::vector<int>(before.size(), 0)) << name;
    EXPECT_EQ(Decoded(view), Decoded(bytes)) << name;
    // Behind a tag, and with a frame cut short after the last.
    Bytes tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    tagged.resize(30, 0);
    tagged.insert(tagged.end(), bytes.begin(), bytes.end() - 100);
    const Bytes tagged_view = decodekit::LatmWithFormatInEveryFrame(tagged.data(), tagged.size());
    ASSERT_GT(tagged_view.size(), 30u) << name;
    EXPECT_TRUE(std::equal(tagged.begin(), tagged.begin() + 30, tagged_view.begin())) << name;
    EXPECT_EQ(FormatTaken(tagged_view, 30), std::vector<int>(FormatTaken(tagged, 30).size(), 0))
        << name;
  }
}

TEST_F(LatmFrames, AStreamThatNeedsNothingAndOtherBytesAreLeftAlone) {
  const Bytes every = Make("every.latm", {"-c:a", "aac", "-f", "latm", "-smc-interval", "1"});
  const Bytes adts = Make("adts.aac", {"-c:a", "aac", "-f", "adts"});
  for (const Bytes& bytes : {every, adts, Bytes(3000, 0), Bytes{0x56, 0xE0}}) {
    EXPECT_TRUE(decodekit::LatmWithFormatInEveryFrame(bytes.data(), bytes.size()).empty());
  }
}

}  // namespace
