// MP3 files as the encoder writes them, then damaged between or in their frames: junk or a lone
// frame of another format costs a frame or two of music, a hole of zeros is told by its time,
// a file cut inside a frame says so, and a frame whose gain was damaged is silenced.
#include "Mp3DamageFixture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "engine/audio/AnnouncedAudio.h"
#include "engine/audio/AudioClip.h"
#include "engine/decodekit/Mp3Decoder.h"
#include "common/Mp3GainEdit.h"

using namespace mp3damage;

namespace {

// Where each frame of a 128 kbps MPEG 1 layer 3 file at 44100 Hz starts: 417 bytes a frame,
// one more when its padding bit is set.
std::vector<std::size_t> FrameStarts(const Bytes& mp3) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 4 <= mp3.size() && mp3[at] == 0xFF && mp3[at + 1] == 0xFB;
       at += 417 + ((mp3[at + 2] >> 1) & 1)) {
    starts.push_back(at);
  }
  return starts;
}

// size bytes of no pattern.
Bytes Noise(std::size_t size) {
  Bytes noise(size);
  std::uint32_t x = 1987;
  for (auto& b : noise) b = std::uint8_t((x = x * 1664525u + 1013904223u) >> 24);
  return noise;
}

// Bytes of no pattern with a frame header at offset: the sync word of a frame that is none.
Bytes JunkWithFalseSync(std::size_t offset, std::uint8_t mode) {
  Bytes junk(64);
  std::uint32_t x = 2024;
  for (auto& b : junk) b = std::uint8_t((x = x * 1664525u + 1013904223u) >> 24);
  const std::uint8_t header[] = {0xFF, 0xFB, 0x90, mode};
  std::copy(std::begin(header), std::end(header), junk.begin() + std::ptrdiff_t(offset));
  return junk;
}

// An ID3v2.4 tag of size bytes in all: a title, then zeros, as taggers pad to a round size;
// with its footer where footed.
Bytes PaddedId3v24(std::size_t size, bool footed) {
  const auto syncsafe = [](std::size_t n) {
    return Bytes{std::uint8_t(n >> 21 & 0x7F), std::uint8_t(n >> 14 & 0x7F),
                 std::uint8_t(n >> 7 & 0x7F), std::uint8_t(n & 0x7F)};
  };
  const std::size_t body = size - (footed ? 20 : 10);
  const std::uint8_t flags = footed ? 0x10 : 0;
  Bytes tag = {'I', 'D', '3', 4, 0, flags};
  const Bytes body_size = syncsafe(body);
  tag.insert(tag.end(), body_size.begin(), body_size.end());
  const std::string title = "Second movement";
  const Bytes frame_size = syncsafe(title.size() + 1);
  tag.insert(tag.end(), {'T', 'I', 'T', '2'});
  tag.insert(tag.end(), frame_size.begin(), frame_size.end());
  tag.insert(tag.end(), {0, 0, 3});
  tag.insert(tag.end(), title.begin(), title.end());
  tag.resize(10 + body, 0);
  if (footed) {
    tag.insert(tag.end(), {'3', 'D', 'I', 4, 0, flags});
    tag.insert(tag.end(), body_size.begin(), body_size.end());
  }
  return tag;
}

// Where each layer 3 frame starts, at any bit rate (VBR), MPEG 1 or 2.
std::vector<std::size_t> AnyRateFrameStarts(const Bytes& mp3) {
  static const int kKbps[2][15] = {
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
  static const int kRates[3] = {44100, 48000, 32000};
  std::vector<std::size_t> starts;
  for (std::size_t at = 0;
       at + 4 <= mp3.size() && mp3[at] == 0xFF && (mp3[at + 1] & 0xE6) == 0xE2;) {
    const bool mpeg1 = mp3[at + 1] >> 3 & 1;
    const int index = mp3[at + 2] >> 4, rate_index = mp3[at + 2] >> 2 & 3;
    if (index == 0 || index == 15 || rate_index == 3) break;
    starts.push_back(at);
    const int rate = kRates[rate_index] >> (mpeg1 ? 0 : 1);
    at += std::size_t((mpeg1 ? 144 : 72) * kKbps[mpeg1][index] * 1000 / rate +
                      (mp3[at + 2] >> 1 & 1));
  }
  return starts;
}

}  // namespace

TEST_F(Mp3Damage, GapsAndLoneFramesOfAnotherFormatCostAFrameOrTwo) {
  if (!HaveProgram("lame")) GTEST_SKIP() << "lame is not installed (scripts/install-deps.sh)";
  const double frame_seconds = double(kFrameSamples) / kRate;
  struct Damage {
    const char* name;
    std::function<void(Bytes&, std::size_t frame_start)> apply;
    int frames_lost;  // the frames the damage spoils
  };
  const auto insert = [](Bytes gap) {
    return [gap](Bytes& b, std::size_t at) {
      b.insert(b.begin() + std::ptrdiff_t(at), gap.begin(), gap.end());
    };
  };
  const auto zero = [](std::size_t from, std::size_t count) {
    return [from, count](Bytes& b, std::size_t at) {
      std::fill(b.begin() + std::ptrdiff_t(at + from),
                b.begin() + std::ptrdiff_t(at + from + count), 0);
    };
  };
  const Damage damages[] = {
      {"1,000 zero bytes between two frames", insert(Bytes(1000, 0)), 0},
      {"1,024 zero bytes between two frames", insert(Bytes(1024, 0)), 0},
      {"2,000 zero bytes between two frames", insert(Bytes(2000, 0)), 0},
      {"10,000 zero bytes between two frames", insert(Bytes(10000, 0)), 0},
      {"1,000 bytes of text between two frames", insert(Text(1000)), 0},
      {"1,024 bytes of text between two frames", insert(Text(1024)), 0},
      {"2,000 bytes of text between two frames", insert(Text(2000)), 0},
      {"10,000 bytes of text between two frames", insert(Text(10000)), 0},
      {"junk between two frames holding a false sync word of a mono frame",
       insert(JunkWithFalseSync(20, 0xC4)), 0},
      // Right after a frame it is taken for the next, which covers the frame after it.
      {"junk opening with a false sync word of the song's own format",
       insert(JunkWithFalseSync(0, 0x44)), 1},
      {"one frame's channel mode set to mono", [](Bytes& b, std::size_t at) { b[at + 3] |= 0xC0; },
       1},
      {"one frame's rate bit flipped to 48000 Hz",
       [](Bytes& b, std::size_t at) { b[at + 2] ^= 0x04; }, 1},
      {"one frame's rate bit flipped to 32000 Hz",
       [](Bytes& b, std::size_t at) { b[at + 2] ^= 0x08; }, 1},
      // A hole of zeros over 24 frames and the header of the one they end in.
      {"10,000 bytes zeroed from a frame's start", zero(0, 10000), 24},
      {"10,000 bytes zeroed from 200 bytes into a frame", zero(200, 10000), 24},
      // A tag is no hole however many frames long its padding is: 10 and 16 frames of
      // 417.96 bytes at 128 kbit/s.
      {"an ID3v2.4 tag padded to 10 frames between two frames", insert(PaddedId3v24(4180, false)),
       0},
      {"an ID3v2.4 tag padded to 16 frames between two frames", insert(PaddedId3v24(6687, false)),
       0},
      {"an ID3v2.4 tag with its footer padded to 10 frames between two frames",
       insert(PaddedId3v24(4180, true)), 0},
      {"an ID3v1 tag, then an ID3v2.4 tag padded to 10 frames, between two frames",
       [](Bytes& b, std::size_t at) {
         Bytes tags = {'T', 'A', 'G'};
         tags.resize(128, ' ');
         const Bytes id3 = PaddedId3v24(4180 - 128, false);
         tags.insert(tags.end(), id3.begin(), id3.end());
         b.insert(b.begin() + std::ptrdiff_t(at), tags.begin(), tags.end());
       },
       0},
      // Past the tag's declared end, zeros over frames are a hole again.
      {"an ID3v2.4 tag of 300 bytes, then 10,000 bytes zeroed",
       [](Bytes& b, std::size_t at) {
         std::fill(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 10000), 0);
         const Bytes id3 = PaddedId3v24(300, false);
         b.insert(b.begin() + std::ptrdiff_t(at), id3.begin(), id3.end());
       },
       24},
  };
  for (const bool counted : {false, true}) {
    const Bytes song = Encoded(counted ? "counted" : "uncounted", kRate, counted);
    const std::vector<std::size_t> frames = FrameStarts(song);
    ASSERT_GT(frames.size(), kDamagedFrame + 10);
    const decodekit::DecodedAudio whole = Decode("whole.mp3", song);
    ASSERT_EQ(whole.channel_count, kChannels);
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(damage.name) +
                   (counted ? ", with a frame count" : ", without a frame count"));
      Bytes bytes = song;
      damage.apply(bytes, frames[kDamagedFrame]);
      const decodekit::DecodedAudio damaged = Decode("damaged.mp3", bytes);
      if (damaged.channel_count != kChannels) {
        ADD_FAILURE() << "refused whole: " << damaged.rejection;
        continue;
      }
      EXPECT_EQ(damaged.sample_rate, kRate);
      const double expected = Seconds(whole) - damage.frames_lost * frame_seconds;
      EXPECT_NEAR(Seconds(damaged), expected, 2 * frame_seconds);
      EXPECT_FALSE(damaged.cut_off);
      // Frames lost past the two a decoder may spoil are told, by their time at the one bit rate.
      const double told = damage.frames_lost > 2 ? damage.frames_lost * frame_seconds : 0;
      EXPECT_NEAR(damaged.passed_over_seconds, told, 2 * frame_seconds);
      EXPECT_EQ(damaged.announced_frames, whole.announced_frames);
      if (!counted) {
        // The frames counted before the decode are the frames that decode.
        const AnnouncedAudio announced = ReadAnnouncedAudio(dir_.filePath("damaged.mp3"));
        EXPECT_NEAR(AnnouncedSeconds(announced), Seconds(damaged), 2 * frame_seconds);
      }
    }
  }
}

// A file that stops inside a frame of its stream is cut off there, which the record says
// when no frame count does. So is one whose bytes go on as zeros from inside a frame (a
// download left unfinished in a file made at its full size), and one where text stands where the next frame should begin (a proxy's page after a
// cut); at its one bit rate, the zeros' bytes are the time missing. A tag or zeros from the
// last whole frame's end are no sign of a cut.
TEST_F(Mp3Damage, AFileThatStopsInsideAFrameIsCutOff) {
  if (!HaveProgram("lame")) GTEST_SKIP() << "lame is not installed (scripts/install-deps.sh)";
  const Bytes song = Encoded("uncounted", kRate, false);
  const std::size_t half = FrameStarts(song)[75];
  const Bytes next_frame(song.begin() + std::ptrdiff_t(half),
                         song.begin() + std::ptrdiff_t(half) + 200);
  const auto then = [](Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  const double whole_seconds = double(FrameStarts(song).size()) * kFrameSamples / kRate;
  // A tag whose frames are a picture's bytes, as a tagger writes the cover.
  Bytes picture_tag = PaddedId3v24(64100, false);
  const Bytes picture = Noise(64000);
  std::copy(picture.begin(), picture.end(), picture_tag.begin() + 100);
  struct Case {
    const char* name;
    Bytes rest;
    bool cut_off;
    double announced_seconds;  // the length the zeros' bytes make it; -1 for none
  };
  const std::string tag = "TAG" + std::string(125, ' ');
  const Case cases[] = {
      // From a frame's end that is no piece boundary: a copy's zeros, however many.
      {"the second half zeros", Bytes(song.size() - half, 0), false, -1},
      {"the second half text", Text(song.size() - half), true, -1},
      {"a tag after the first half", Bytes(tag.begin(), tag.end()), false, -1},
      {"512 zero bytes after the first half", Bytes(512, 0), false, -1},
      {"2,048 zero bytes after the first half", Bytes(2048, 0), false, -1},
      {"2,048 zero bytes and a tag after the first half",
       then(Bytes(2048, 0), Bytes(tag.begin(), tag.end())), false, -1},
      {"200 bytes of the frame after the first half", next_frame, true, -1},
      // Where the download stopped inside a frame: its header stands, the rest is zeros.
      {"200 bytes of the frame after the first half, then zeros to its size",
       then(next_frame, Bytes(song.size() - half - 200, 0)), true, whole_seconds},
      {"the frame after the first half, zeros from its 200th byte and 300 bytes more",
       then(next_frame, Bytes(218 + 300, 0)), true, -1},
      {"200 bytes of the frame after the first half, then 1,500 bytes of text",
       then(next_frame, Text(1500)), true, -1},
      // The connection broke inside the next frame's header.
      {"a byte of the frame after the first half, then 1,500 bytes of text",
       then(Bytes(next_frame.begin(), next_frame.begin() + 1), Text(1500)), true, -1},
      {"2 bytes of the frame after the first half, then 1,500 bytes of text",
       then(Bytes(next_frame.begin(), next_frame.begin() + 2), Text(1500)), true, -1},
      // Most of the file no audio at all: the frames are a sliver of what it was to hold.
      {"64 KB of no pattern after the first half", Noise(64000), true, -1},
      {"an ID3v2 tag holding 64 KB of no pattern after the first half", picture_tag, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes(song.begin(), song.begin() + std::ptrdiff_t(half));
    bytes.insert(bytes.end(), c.rest.begin(), c.rest.end());
    const decodekit::DecodedAudio out = Decode("cut.mp3", bytes);
    ASSERT_EQ(out.channel_count, kChannels);
    EXPECT_NEAR(Seconds(out), 75.0 * kFrameSamples / kRate, 2.0 * kFrameSamples / kRate);
    EXPECT_EQ(out.cut_off, c.cut_off);
    if (c.announced_seconds < 0) {
      EXPECT_EQ(out.announced_frames, -1);
    } else {
      EXPECT_NEAR(double(out.announced_frames) / kRate, c.announced_seconds,
                  2.0 * kFrameSamples / kRate);
    }
  }
}

// Bytes the MP3 decoder finds no two frames of in a row, yet decodes a sliver of: AAC in
// ADTS behind an ID3v2 tag, whatever reader it reaches. What it kept is a cut: no stream plays
// that short in that many bytes.
TEST_F(Mp3Damage, ASliverDecodedOfAFileOfOtherBytesIsCutOff) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  struct Form {
    int rate;
    int channels;
  };
  // Of these, the library decodes 52 ms of the mono ones, and refuses the others whole.
  const Form forms[] = {{22050, 1}, {44100, 1}, {44100, 2}};
  for (const Form& form : forms) {
    SCOPED_TRACE(std::to_string(form.rate) + " Hz, " + std::to_string(form.channels) + " ch");
    const QString wav = dir_.filePath("song.wav");
    const QString adts = dir_.filePath("song.aac");
    WriteBytes(wav, Wav16Bytes(form.rate, form.channels,
                               TestSignal(form.rate, form.channels, kSeconds * form.rate)));
    ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "128k",
                                      "-f", "adts", adts}));
    const Bytes aac = ReadBytes(adts);
    Bytes tagged = PaddedId3v24(1024, false);
    tagged.insert(tagged.end(), aac.begin(), aac.end());
    decodekit::DecodedAudio out;
    try {
      decodekit::Mp3Decoder().Decode(tagged.data(), tagged.size(), out);
    } catch (const std::exception&) {
      continue;  // refused whole: nothing is kept to be told
    }
    if (Seconds(out) < 1.0) {
      EXPECT_TRUE(out.cut_off) << Seconds(out) << " s kept";
    }
  }
}

// A frame whose gain was damaged decodes as a burst no recording holds: it is silenced, and
// the song around it keeps its level, in every layout the encoder writes.
TEST_F(Mp3Damage, AFrameWhoseGainWasDamagedIsSilencedAndTheSongKeepsItsLevel) {
  if (!HaveProgram("lame")) GTEST_SKIP() << "lame is not installed (scripts/install-deps.sh)";
  struct Case {
    const char* name;
    int rate;
    int channels;
    QStringList arguments;
  };
  const Case cases[] = {
      {"VBR joint stereo", 44100, 2, {"-V", "4"}},
      {"CBR stereo", 44100, 2, {"-b", "128", "-m", "s"}},
      {"CBR joint stereo, untagged", 44100, 2, {"-b", "128", "-m", "j", "-t"}},
      {"VBR mono", 44100, 1, {"-V", "4", "-m", "m"}},
      {"MPEG 2 mono at 22050 Hz", 22050, 1, {"-b", "64", "-m", "m"}},
      {"MPEG 2 VBR at its lowest quality, 22050 Hz", 22050, 2, {"-V", "9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString wav = dir_.filePath("song.wav"), mp3 = dir_.filePath("song.mp3");
    const int frames = kSeconds * c.rate;
    WriteBytes(wav, Wav16Bytes(c.rate, c.channels, TestSignal(c.rate, c.channels, frames)));
    ASSERT_TRUE(RunEncoder("lame", QStringList{"--quiet"} + c.arguments + QStringList{wav, mp3}));
    const Bytes bytes = ReadBytes(mp3);
    const std::vector<std::size_t> starts = AnyRateFrameStarts(bytes);
    ASSERT_GT(starts.size(), 40u);
    const std::size_t frame = starts.size() / 2;
    AudioClip whole;
    ASSERT_TRUE(whole.LoadFile(mp3.toStdString()));
    // To its top (+65 dB and more: past any float master's headroom too), and by 32 steps
    // (+48 dB: short of that, so only the frame's own format tells it from music).
    for (const int steps : {255, 32}) {
      SCOPED_TRACE("gain raised by " + std::to_string(steps));
      Bytes damaged = bytes;
      testfiles::RaiseMp3Gain(damaged, starts[frame], steps);
      const QString path = dir_.filePath("damaged.mp3");
      WriteBytes(path, damaged);
      AudioClip read;
      ASSERT_TRUE(read.LoadFile(path.toStdString()));
      ASSERT_EQ(read.samples.size(), whole.samples.size());
      EXPECT_GT(read.damaged_seconds, 0);
      EXPECT_LT(read.damaged_seconds, 0.15);
      // The frame's own time, with the encoder's and decoder's delay and a transform's overlap
      // either side, and the windows next to it that may be silenced with it.
      const std::size_t samples_per_frame = c.rate == 44100 ? 1152 : 576;
      const std::size_t middle = frame * samples_per_frame, margin = std::size_t(c.rate) / 8;
      const std::size_t first = (middle - margin) * std::size_t(c.channels);
      const std::size_t end = (middle + margin) * std::size_t(c.channels);
      int loudest = 0, loudest_there = 0;
      for (std::size_t i = 0; i < whole.samples.size(); ++i) {
        loudest = std::max(loudest, std::abs(int(whole.samples[i])));
        if (i >= first && i < end) {
          loudest_there = std::max(loudest_there, std::abs(int(read.samples[i])));
        } else if (read.samples[i] != whole.samples[i]) {
          ADD_FAILURE() << "sample " << i << " is " << read.samples[i] << ", not "
                        << whole.samples[i] << ": the song's level moved";
          break;
        }
      }
      EXPECT_LE(loudest_there, loudest) << "the burst is heard";
    }
  }
}

// A range gone from the middle of a file of one bit rate leaves the frame before it cut short
// by the frames after it: frames are lost there, how many nothing in the bytes says. A frame
// cut short at the very end is a cut; songs joined, bytes added between two frames, a hole of
// zeros and a whole VBR file lose none so.
TEST_F(Mp3Damage, ARangeGoneFromTheMiddleLosesFramesWhereTheFrameBeforeIsCutShort) {
  if (!HaveProgram("lame")) GTEST_SKIP() << "lame is not installed (scripts/install-deps.sh)";
  const Bytes song = Encoded("uncounted", kRate, false);
  const Bytes vbr = Encoded("vbr", kRate, kSeconds, {"-V", "2", "-t"});
  const std::vector<std::size_t> frames = FrameStarts(song);
  ASSERT_GT(frames.size(), 140u);
  const double frame_seconds = double(kFrameSamples) / kRate;
  const auto then = [](Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  // From a quarter into frame `from` to half into frame `to`: what is left of `to` ends inside
  // `from`'s declared bytes.
  const auto gone = [&](std::size_t from, std::size_t to) {
    Bytes bytes(song.begin(), song.begin() + std::ptrdiff_t(frames[from] + 100));
    bytes.insert(bytes.end(), song.begin() + std::ptrdiff_t(frames[to] + 200), song.end());
    return bytes;
  };
  const auto zeroed = [&](std::size_t from, std::size_t count) {
    Bytes bytes = song;
    std::fill(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + count), 0);
    return bytes;
  };
  const auto inserted = [&](std::size_t at, const Bytes& added) {
    Bytes bytes = song;
    bytes.insert(bytes.begin() + std::ptrdiff_t(frames[at]), added.begin(), added.end());
    return bytes;
  };
  const std::vector<LostAtCase> cases = {
      {"39 frames gone from frame 60 (16 KiB)", gone(60, 99), 60 * frame_seconds},
      {"a frame gone from frame 30", gone(30, 31), 30 * frame_seconds},
      {"the whole file", song, -1},
      {"two files joined", then(song, song), -1},
      {"1,000 bytes of text between two frames", inserted(60, Text(1000)), -1},
      {"300 bytes of text between two frames", inserted(60, Text(300)), -1},
      {"a piece of 16 KiB zeroed", zeroed(16384, 16384), -1},
      {"cut inside its last frame", Bytes(song.begin(), song.begin() + std::ptrdiff_t(frames[100] + 200)), -1},
      {"a VBR file", vbr, -1},
  };
  ExpectFramesLostAt(cases, frame_seconds);
}

// A range gone from the middle whose frame before ends whole, the rest of the frame the range
// ends in following it, or the next frame whole, reaching back into what the frame before
// spent: the padding of a CBR stream at 44.1 kHz, every 49 frames alike, shifts by the frames
// that went. Bytes added between two frames, a frame's head zeroed in place and
// songs joined keep each their own grid, and a run written twice reads on with frames met
// before; a stream at 48 kHz pads no frame, and nothing shows.
TEST_F(Mp3Damage, ARangeGoneAfterAWholeFrameLosesFramesWhereThePaddingShiftsAfterIt) {
  if (!HaveProgram("lame")) GTEST_SKIP() << "lame is not installed (scripts/install-deps.sh)";
  const Bytes song = Encoded("uncounted", kRate, false);
  const Bytes at48 = Encoded("at 48 kHz", 48000, false);
  const std::vector<std::size_t> frames = FrameStarts(song);
  const std::vector<std::size_t> frames48 = AnyRateFrameStarts(at48);
  ASSERT_GT(frames.size(), 140u);
  ASSERT_GT(frames48.size(), 140u);
  const double frame_seconds = double(kFrameSamples) / kRate;
  // Frames up to `from` whole, then what is left of frame `to` after `left_out` of its bytes.
  const auto gone = [](const Bytes& bytes, const std::vector<std::size_t>& starts, std::size_t from,
                       std::size_t to, std::size_t left_out) {
    Bytes out(bytes.begin(), bytes.begin() + std::ptrdiff_t(starts[from]));
    out.insert(out.end(), bytes.begin() + std::ptrdiff_t(starts[to] + left_out), bytes.end());
    return out;
  };
  const auto head_zeroed = [&](std::size_t at) {
    Bytes bytes = song;
    std::fill(bytes.begin() + std::ptrdiff_t(frames[at]), bytes.begin() + std::ptrdiff_t(frames[at] + 4), 0);
    return bytes;
  };
  // Frames up to `to` whole, then the frames from `from` again, skipped bytes into the first.
  const auto twice = [&](std::size_t from, std::size_t to, std::size_t skipped) {
    Bytes bytes(song.begin(), song.begin() + std::ptrdiff_t(frames[to]));
    bytes.insert(bytes.end(), song.begin() + std::ptrdiff_t(frames[from] + skipped), song.end());
    return bytes;
  };
  const auto then = [](Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  const Bytes joined = then(song, song);
  // Noise over the song: lame spends its reservoir frame by frame, as it does on music.
  std::vector<std::int16_t> noise = TestSignal(kRate, kChannels, kSeconds * kRate);
  std::uint32_t x = 7;
  for (auto& v : noise)
    v = std::int16_t(v / 2 + int((x = x * 1664525u + 1013904223u) >> 20) - 2048);
  WriteBytes(dir_.filePath("noisy.wav"), Wav16Bytes(kRate, kChannels, noise));
  ASSERT_TRUE(RunEncoder("lame", {"--quiet", "-b", "128", "-t", dir_.filePath("noisy.wav"),
                                  dir_.filePath("noisy.mp3")}));
  const Bytes noisy = ReadBytes(dir_.filePath("noisy.mp3"));
  const std::vector<std::size_t> noisy_frames = FrameStarts(noisy);
  ASSERT_GT(noisy_frames.size(), 140u);
  const std::vector<LostAtCase> cases = {
      {"39 frames gone after frame 59 (16 KiB)", gone(song, frames, 60, 99, 200), 60 * frame_seconds},
      {"20 frames gone after frame 79", gone(song, frames, 80, 100, 80), 80 * frame_seconds},
      {"5 frames gone after frame 29, most of the sixth", gone(song, frames, 30, 35, 300), 30 * frame_seconds},
      {"a frame's head zeroed", head_zeroed(70), -1},
      {"two files joined", joined, -1},
      // Frame 89's main data begins 475 bytes back, frame 59 leaves 469 of its own unspent.
      {"29 frames of noise gone after frame 59, on a frame's boundary", gone(noisy, noisy_frames, 60, 89, 0), 60 * frame_seconds},
      {"two files of noise joined", then(noisy, noisy), -1},
      {"frames 60 to 98 written twice", twice(60, 99, 200), -1},
      {"frames 60 to 98 written twice, on a frame's boundary", twice(60, 99, 0), -1},
      {"39 frames gone at 48 kHz", gone(at48, frames48, 60, 99, 200), -1},
  };
  ExpectFramesLostAt(cases, frame_seconds);
}
