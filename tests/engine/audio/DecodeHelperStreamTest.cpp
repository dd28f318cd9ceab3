// The stream from the platform decoder's helper, read as it arrives in pieces of any size.
#include "engine/audio/DecodeHelperStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using decode_helper::StreamReader;
using State = StreamReader::State;

namespace {

std::string Magic() { return std::string(decode_helper::kMagic, decode_helper::kMagicSize); }

std::string SamplesRecord(const std::vector<std::int16_t>& samples) {
  std::string bytes;
  for (std::int16_t s : samples) {
    bytes += char(std::uint16_t(s) & 0xFF);
    bytes += char(std::uint16_t(s) >> 8);
  }
  return decode_helper::Record(decode_helper::kSamples, bytes.data(), std::uint32_t(bytes.size()));
}

std::string Done() { return decode_helper::Record(decode_helper::kDone, nullptr, 0); }

}  // namespace

TEST(DecodeHelperStream, SamplesArriveWholeOrByteByByte) {
  const std::vector<std::int16_t> first = {1, -1, 32767, -32768};
  const std::vector<std::int16_t> second = {256, -256};
  const std::string stream = Magic() + decode_helper::FormatRecord(44100, 2, 16) +
                             SamplesRecord(first) + SamplesRecord(second) + Done();
  for (std::size_t piece : {stream.size(), std::size_t(1), std::size_t(7)}) {
    SCOPED_TRACE(piece);
    StreamReader reader(44100, 2, 100);
    std::vector<std::int16_t> samples;
    State state = State::Reading;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      state = reader.Feed(stream.data() + at, std::min(piece, stream.size() - at), samples);
    }
    EXPECT_EQ(state, State::Done);
    EXPECT_EQ(samples, (std::vector<std::int16_t>{1, -1, 32767, -32768, 256, -256}));
  }
}

TEST(DecodeHelperStream, AnythingOffTheFormatEndsTheReading) {
  const std::string format = decode_helper::FormatRecord(44100, 2, 16);
  const std::string four = SamplesRecord({1, 2, 3, 4});
  std::string overlong = decode_helper::Record(decode_helper::kSamples, nullptr, 0);
  overlong[1] = overlong[2] = overlong[3] = overlong[4] = char(0xFF);
  struct Case {
    const char* name;
    std::string stream;
    State expect;
  };
  const Case cases[] = {
      {"not the magic", "RIFF....WAVEfmt ", State::Invalid},
      {"an unknown record", Magic() + format + decode_helper::Record('X', "ab", 2), State::Invalid},
      {"a record of 4 GB", Magic() + format + overlong, State::Invalid},
      {"samples before a format", Magic() + four, State::Invalid},
      {"another rate", Magic() + decode_helper::FormatRecord(48000, 2, 16) + four, State::Invalid},
      {"another channel count", Magic() + decode_helper::FormatRecord(44100, 1, 16), State::Invalid},
      {"not 16 bits", Magic() + decode_helper::FormatRecord(44100, 2, 0), State::Invalid},
      {"half a frame", Magic() + format + SamplesRecord({1, 2, 3}), State::Invalid},
      {"bytes after the end", Magic() + format + four + Done() + "x", State::Invalid},
      {"more than the limit", Magic() + format + four + four + four, State::TooLong},
      {"more than the limit announced", Magic() + format + decode_helper::LengthRecord(1) + four,
       State::TooLong},
      {"four hours announced", Magic() + format + decode_helper::LengthRecord(4LL * 3600 * 1000),
       State::TooLong},
      {"nothing announced", Magic() + format + decode_helper::LengthRecord(0) + four, State::Reading},
      {"a length of the wrong size", Magic() + format + decode_helper::Record('L', "abcd", 4),
       State::Invalid},
      {"the decoder's error", Magic() + format + decode_helper::ErrorRecord(2), State::DecoderError},
      {"cut in a record", Magic() + format + four.substr(0, 6), State::Reading},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamReader reader(44100, 2, 10);
    std::vector<std::int16_t> samples;
    EXPECT_EQ(reader.Feed(c.stream.data(), c.stream.size(), samples), c.expect);
    EXPECT_LE(samples.size(), 10u);
    if (c.expect == State::DecoderError) {
      EXPECT_EQ(reader.error_code(), 2);
    }
    if (c.expect == State::Invalid) {
      EXPECT_FALSE(reader.problem().empty());
      EXPECT_EQ(reader.Feed(Done().data(), Done().size(), samples), State::Invalid);  // and stays so
    }
  }
}
