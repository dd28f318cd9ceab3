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
      {"a gap before a format", Magic() + decode_helper::GapRecord(1), State::Invalid},
      {"a gap of the wrong size", Magic() + format + decode_helper::Record('G', "abcd", 4),
       State::Invalid},
      {"a gap past the limit", Magic() + format + four + decode_helper::GapRecord(4),
       State::TooLong},
      {"a gap of 2^64 frames", Magic() + format + decode_helper::GapRecord(~std::uint64_t(0)),
       State::TooLong},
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

// Silence placed at a gap stands in the samples where it lies, and is counted apart from the
// sound decoded.
TEST(DecodeHelperStream, SilencePlacedAtAGapIsHeldAndCountedApart) {
  // A gap of no frames places nothing.
  const std::string stream = Magic() + decode_helper::FormatRecord(44100, 2, 16) +
                             decode_helper::GapRecord(0) + SamplesRecord({1, 2, 3, 4}) +
                             decode_helper::GapRecord(3) + SamplesRecord({5, 6}) +
                             decode_helper::GapRecord(1) + Done();
  StreamReader reader(44100, 2, 100);
  std::vector<std::int16_t> samples;
  EXPECT_EQ(reader.Feed(stream.data(), stream.size(), samples), State::Done);
  EXPECT_EQ(samples, (std::vector<std::int16_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 5, 6, 0, 0}));
  EXPECT_EQ(reader.placed_frames(), 4);
  EXPECT_EQ(reader.first_placed_at(), 2);
}

// Of a container that times no pauses, gap records are passed over, however long: the sound
// follows on, and nothing is counted placed.
TEST(DecodeHelperStream, GapsPassedOverLeaveTheSoundFollowingOn) {
  const std::string stream = Magic() + decode_helper::FormatRecord(44100, 2, 16) +
                             SamplesRecord({1, 2, 3, 4}) + decode_helper::GapRecord(3) +
                             SamplesRecord({5, 6}) + decode_helper::GapRecord(1000000) + Done();
  StreamReader reader(44100, 2, 100);
  reader.IgnoreGaps();
  std::vector<std::int16_t> samples;
  EXPECT_EQ(reader.Feed(stream.data(), stream.size(), samples), State::Done);
  EXPECT_EQ(samples, (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(reader.placed_frames(), 0);
  EXPECT_EQ(reader.first_placed_at(), -1);
}

// A decoder's buffers follow one another, except one whose start jumps forward well past where
// the sound so far ends: it is placed at its time. Jitter, a step back, the first buffer's own
// start and a jump to no time the decoder's length holds move nothing.
TEST(DecodeHelperStream, ABufferAfterAGapInTheTimestampsIsPlacedAtItsTime) {
  constexpr int kRate = 44100;
  constexpr std::int64_t kLength = 60000000;  // the decoder's length, in microseconds
  struct Buffer {
    std::int64_t start_us;
    std::int64_t frames;
  };
  struct Case {
    const char* name;
    std::vector<Buffer> buffers;
    std::int64_t length_us;
    std::vector<std::uint64_t> silence;  // before each buffer
  };
  const Case cases[] = {
      {"one after the other", {{0, 44100}, {1000000, 44100}, {2000000, 1}}, kLength, {0, 0, 0}},
      {"three seconds missing", {{0, 44100}, {4000000, 100}}, kLength, {0, 3 * 44100}},
      {"two gaps", {{0, 4410}, {1100000, 4410}, {3200000, 10}}, kLength, {0, 44100, 88200}},
      {"jitter of a frame", {{0, 1024}, {23300 + 190000, 1024}}, kLength, {0, 0}},
      {"a step back", {{0, 44100}, {500000, 44100}, {900000, 10}}, kLength, {0, 0, 0}},
      {"the first late, as a priming or an edit list leaves it",
       {{5000000, 44100}, {6000000, 10}}, kLength, {0, 0}},
      {"the first late, then a gap", {{5000000, 44100}, {7000000, 10}}, kLength, {0, 44100}},
      {"no time known", {{-1, 44100}, {-1, 10}, {5000000, 10}}, kLength, {0, 0, 0}},
      {"timed later, then a gap", {{-1, 44100}, {1000000, 44100}, {3000000, 1}}, kLength,
       {0, 0, 44100}},
      {"to a time past the length", {{0, 44100}, {kLength, 10}}, kLength, {0, 0}},
      {"with no length known", {{0, 44100}, {4000000, 10}}, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    decode_helper::SoundTimeline timeline(kRate);
    std::vector<std::uint64_t> silence;
    for (const Buffer& b : c.buffers)
      silence.push_back(timeline.SilenceBefore(b.start_us, b.frames, c.length_us));
    EXPECT_EQ(silence, c.silence);
  }
}

// A platform decoder that meets a gap may fill it with buffers of digital silence timed past
// it, then time the sound after them back inside them: those are left out and the sound is
// placed at its own time, the gap before it. Silence that the sound follows on from, or that
// ends the stream, is sent as it came, after the gap its first buffer jumped over.
TEST(DecodeHelperStream, TheDecodersOwnSilenceAfterAJumpGivesWayToTheSoundTimedInsideIt) {
  constexpr int kRate = 44100;
  constexpr std::int64_t kLength = 60000000;
  struct Buffer {
    std::int64_t start_us;
    std::int64_t frames;
    bool silent;
  };
  using Placed = decode_helper::SoundTimeline::Placed;
  struct Case {
    const char* name;
    std::vector<Buffer> buffers;
    // Sent before each buffer and at the end: the gap and zeros held back, then the silence
    // and whether the buffer was held.
    std::vector<std::vector<std::uint64_t>> sent;
  };
  const auto row = [](const Placed& p) {
    return std::vector<std::uint64_t>{p.gap, p.zeros, p.silence, p.held ? 1u : 0u};
  };
  const Case cases[] = {
      // Sound to 1 s, a second lost, its silence timed from 2 s for 1.1 s, the sound from 2.1 s.
      {"the decoder's filling, the sound timed back inside it",
       {{0, 44100, false}, {2000000, 22050, true}, {2500000, 26460, true}, {2100000, 4410, false}},
       {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 48510, 0}, {0, 0, 0, 0}}},
      {"a pause, then silence the sound follows on from",
       {{0, 44100, false}, {2000000, 22050, true}, {2500000, 4410, false}},
       {{0, 0, 0, 0}, {0, 0, 0, 1}, {44100, 22050, 0, 0}, {0, 0, 0, 0}}},
      {"a pause, then silence to the end",
       {{0, 44100, false}, {2000000, 22050, true}},
       {{0, 0, 0, 0}, {0, 0, 0, 1}, {44100, 22050, 0, 0}}},
      {"silence in its place", {{0, 44100, false}, {1000000, 22050, true}, {1500000, 10, false}},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"a jump to sound", {{0, 44100, false}, {2000000, 10, false}},
       {{0, 0, 0, 0}, {0, 0, 44100, 0}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    decode_helper::SoundTimeline timeline(kRate);
    std::vector<std::vector<std::uint64_t>> sent;
    for (const Buffer& b : c.buffers)
      sent.push_back(row(timeline.Place(b.start_us, b.frames, kLength, b.silent)));
    sent.push_back(row(timeline.Finish(kLength)));
    EXPECT_EQ(sent, c.sent);
  }
}
