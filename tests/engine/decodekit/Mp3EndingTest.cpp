// How an MP3 file's bytes end, as lame and ffmpeg write them and as downloads and copies leave
// them: MP3 content is the MP3 reader's whatever the file is named; a download stopped inside
// a frame's header, or whose zeros begin at a piece boundary, is cut; zeros from the last
// frame's end (a copy rounded up to its cluster) and the tags taggers append are not.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/decodekit/DecoderTable.h"
#include "engine/audiodata/Mp3Frames.h"
#include "tests/engine/AudioFixtures.h"
#include "tests/engine/TagBytes.h"

using namespace audiofixtures;

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kSeconds = 6;
constexpr std::size_t kPiece = 16384;  // as download managers and torrent clients fetch

using Bytes = std::vector<std::uint8_t>;
using tagbytes::ExtendedId3v1;
using tagbytes::Id3v1;
using tagbytes::PaddedId3v2;

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

Bytes Part(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to));
}

// Where each frame starts, past an ID3v2 tag in front.
std::vector<std::size_t> FrameStarts(const Bytes& mp3) {
  std::vector<std::size_t> starts;
  std::size_t at = decodekit::Id3v2Length(mp3.data(), mp3.size());
  while (at + 4 <= mp3.size()) {
    const decodekit::MpegFrame frame = decodekit::ParseMpegFrame(mp3.data() + at);
    if (!frame.valid) break;
    starts.push_back(at);
    at += std::size_t(frame.bytes);
  }
  return starts;
}

double Seconds(const decodekit::DecodedAudio& audio) {
  return audio.channel_count > 0 && audio.sample_rate > 0
             ? double(audio.samples.size()) / audio.channel_count / audio.sample_rate
             : -1;
}

class Mp3Ending : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("lame") || !HaveProgram("ffmpeg"))
      GTEST_SKIP() << "lame or ffmpeg is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
    WriteBytes(Wav(), Wav16Bytes(kRate, kChannels, TestSignal(kRate, kChannels, kSeconds * kRate)));
  }
  QString Wav() const { return dir_.filePath("song.wav"); }
  Bytes Lame(const QString& name, const QStringList& options) {
    const QString mp3 = dir_.filePath(name);
    EXPECT_TRUE(RunEncoder("lame", QStringList{"--quiet"} + options + QStringList{Wav(), mp3}));
    return ReadBytes(mp3);
  }
  Bytes Ffmpeg(const QString& name, const QStringList& options) {
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-i", Wav()} + options +
                                         QStringList{path}));
    return ReadBytes(path);
  }
  // The kit's record of the bytes under the name; empty where the kit leaves the file to the
  // platform decoder.
  decodekit::DecodedAudio Decode(const QString& name, const Bytes& bytes) {
    const QString path = dir_.filePath(name);
    WriteBytes(path, bytes);
    decodekit::DecodedAudio out;
    try {
      kit_.Load(&out, path.toStdString());
    } catch (const std::runtime_error&) {
      out = decodekit::DecodedAudio();
    }
    return out;
  }
  QTemporaryDir dir_;
  decodekit::DecoderTable kit_;
};

}  // namespace

// Browsers keep an unfinished download as .part or .crdownload; MP3s are saved as .wav or with
// no name at all. Their frames say what they are, and the MP3 reader tells the cut.
TEST_F(Mp3Ending, Mp3ContentIsTheMp3ReadersWhateverTheName) {
  struct Song {
    const char* name;
    Bytes bytes;
  };
  const Song songs[] = {{"VBR", Lame("vbr.mp3", {"-V", "2"})},
                        {"CBR", Lame("cbr.mp3", {"-b", "128"})},
                        {"CBR without a frame count", Lame("cbr-t.mp3", {"-b", "128", "-t"})}};
  for (const Song& song : songs) {
    const std::size_t at = song.bytes.size() * 4 / 10;
    const std::size_t piece = at / kPiece * kPiece;
    const std::pair<const char*, Bytes> damages[] = {
        {"cut at 40 %", Part(song.bytes, 0, at)},
        {"zeroed from the piece at 40 %",
         Joined(Part(song.bytes, 0, piece), Bytes(song.bytes.size() - piece, 0))},
    };
    for (const auto& [damage, bytes] : damages) {
      for (const char* name : {"song.mp3.part", "song.mp3.crdownload", "song.wav", "song"}) {
        SCOPED_TRACE(std::string(song.name) + ", " + damage + ", " + name);
        EXPECT_EQ(kit_.CodecFor(name, bytes.data(), bytes.size()), "mp3");
        const decodekit::DecodedAudio out = Decode(name, bytes);
        ASSERT_EQ(out.channel_count, kChannels);
        // Of VBR, 40 % of the bytes are not 40 % of the time.
        EXPECT_GT(Seconds(out), 1.0);
        EXPECT_LT(Seconds(out), 0.6 * kSeconds);
        EXPECT_TRUE(out.cut_off);
      }
    }
  }
  // Layer II is the platform decoder's but under an MP3's name, where the MP3 reader reads it.
  const Bytes mp2 = Ffmpeg("song.mp2", {"-c:a", "mp2", "-f", "mp2"});
  EXPECT_EQ(kit_.CodecFor("song.mp2.part", mp2.data(), mp2.size()), "");
  EXPECT_EQ(kit_.CodecFor("song.mp3", mp2.data(), mp2.size()), "mp3");
  EXPECT_EQ(Decode("layer II.mp3", mp2).channel_count, kChannels);
}

// After the last whole frame of a stream that names no length: a download that stopped inside
// the next frame's header, or whose zeros begin at a piece boundary, is cut, its rest reckoned
// from the bytes; a copy's zeros from the frame's end, however many, and the tags taggers
// append are a whole file's.
TEST_F(Mp3Ending, WhatFollowsTheLastFrameTellsADownloadFromACopy) {
  struct Song {
    const char* name;
    Bytes bytes;
  };
  const Song songs[] = {
      {"lame -t", Lame("cbr-t.mp3", {"-b", "128", "-t"})},
      {"ffmpeg without a frame count",
       Ffmpeg("noxing.mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"})},
  };
  for (const Song& song : songs) {
    const std::vector<std::size_t> starts = FrameStarts(song.bytes);
    ASSERT_GT(starts.size(), 100u) << song.name;
    const std::size_t half = starts[starts.size() / 2];
    const Bytes front = Part(song.bytes, 0, half);
    const auto header = [&](std::size_t count) { return Part(song.bytes, half, half + count); };
    const Bytes rest_zeros(song.bytes.size() - half, 0);
    // A tag in front puts the half's frame end on a piece boundary.
    const std::size_t boundary = (half / kPiece + 2) * kPiece;
    const Bytes on_boundary = Joined(PaddedId3v2(boundary - half), front);
    struct Case {
      const char* name;
      Bytes bytes;
      bool cut;
    };
    const Case cases[] = {
        {"a byte of the next header, then the end", Joined(front, header(1)), true},
        {"2 bytes of the next header, then the end", Joined(front, header(2)), true},
        {"3 bytes of the next header, then the end", Joined(front, header(3)), true},
        {"2 bytes of the next header, then zeros", Joined(Joined(front, header(2)), rest_zeros), true},
        {"zeros from a frame's end on a piece boundary", Joined(on_boundary, rest_zeros), true},
        {"zeros from a frame's end", Joined(front, rest_zeros), false},
        {"12 KiB of zeros after the last frame", Joined(song.bytes, Bytes(12 * 1024, 0)), false},
        {"32 KiB of zeros after the last frame", Joined(song.bytes, Bytes(32 * 1024, 0)), false},
        {"zeros to the next 64 KiB",
         Joined(song.bytes, Bytes(65536 - song.bytes.size() % 65536, 0)), false},
        {"12 KiB of zeros and an ID3v1 tag",
         Joined(Joined(song.bytes, Bytes(12 * 1024, 0)), Id3v1()), false},
        {"an extended ID3v1 block and its ID3v1 tag", Joined(song.bytes, ExtendedId3v1()), false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(song.name) + ": " + c.name);
      const decodekit::DecodedAudio out = Decode("song.mp3", c.bytes);
      ASSERT_EQ(out.channel_count, kChannels);
      EXPECT_EQ(out.cut_off, c.cut);
      const bool zeros_after = c.bytes.size() > front.size() + kPiece && c.bytes.back() == 0;
      if (c.cut && zeros_after) {
        // The zeros stand for the frames they took the place of, as no header says.
        EXPECT_NEAR(double(out.announced_frames) / kRate, kSeconds, 0.2);
        EXPECT_TRUE(out.whole_estimated);
      } else {
        EXPECT_EQ(out.announced_frames, -1);
      }
    }
  }
}
