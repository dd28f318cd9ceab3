// An AVI's damaged stretches made chunks of silence of its sound stream: each stretch keeps its
// place, every byte after it stays where the file's index says, and the chunks hold the units
// asked (counted a chunk each, or by their bytes), as far as the stretch and the bytes to spare
// fit them. Walked from ffmpeg's files of compressed sound damaged in their middle, the stream
// the platform decoder reads holds, kept and silent, the units the sound stream's header names.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audiodata/Mp3Frames.h"
#include "engine/containers/AviLength.h"
#include "engine/containers/AviSilentChunks.h"
#include "tests/engine/AudioFixtures.h"

namespace {

using decodekit::ResumedStream;
using decodekit::SilentStretch;
using decodekit::SoundChunkForm;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t Little(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// The stream's bytes, with those of the file's its offset's low byte each; and where each piece
// of the file's own bytes begins in it.
Bytes Rendered(const ResumedStream& stream, std::vector<std::pair<std::uint64_t, std::uint64_t>>* placed) {
  Bytes out;
  for (const decodekit::StreamPiece& piece : stream) {
    if (!piece.bytes.empty()) {
      out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
      continue;
    }
    if (placed) placed->emplace_back(piece.from, out.size());
    for (std::uint64_t at = piece.from; at < piece.to; ++at) out.push_back(std::uint8_t(at));
  }
  return out;
}

struct Walked {
  std::uint64_t sound_chunks = 0, sound_bytes = 0, junk = 0;
  std::uint64_t end = 0;  // where the walk stopped
};

// The chunks from at to end of the rendered stream.
Walked Walk(const Bytes& b, std::size_t at, std::size_t end) {
  Walked walked;
  while (at + 8 <= end) {
    const std::uint32_t size = Little(b, at + 4);
    if (std::equal(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 4), "01wb")) {
      ++walked.sound_chunks;
      walked.sound_bytes += size;
    } else if (std::equal(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 4), "JUNK")) {
      ++walked.junk;
    } else {
      break;
    }
    at += 8 + size + (size & 1);
  }
  walked.end = at;
  return walked;
}

TEST(AviSilentChunks, EachStretchHoldsItsUnitsInItsPlace) {
  constexpr std::uint64_t kFile = 100000;
  const struct {
    const char* name;
    std::uint64_t from, to, units;
    std::uint32_t sample_size;
    std::uint64_t spare;
    std::uint64_t chunk_bytes;  // a frame a chunk: what each holds
    std::uint64_t held_units;  // by the chunks made
    std::uint64_t grows;       // the stream past the file's length
  } cases[] = {
      {"a frame a chunk", 1000, 2000, 10, 0, 0, 2, 10, 0},
      // Each chunk of the bytes the sound's hold, for a decoder that counts the bytes.
      {"a frame a chunk of the sound's bytes", 1000, 2000, 10, 0, 0, 90, 10, 0},
      {"a frame a chunk, more than the stretch holds", 1000, 1100, 50, 0, 0, 2, 10, 0},
      {"a frame a chunk, with bytes to spare", 1000, 1100, 50, 0, 1000, 2, 50, 400},
      {"blocks by their bytes, a JUNK chunk after", 1000, 2000, 100, 4, 0, 0, 100, 0},
      {"blocks that fill the stretch", 1000, 1420, 103, 4, 0, 0, 103, 0},
      // 8 bytes would be left, a JUNK header's worth: one block fewer leaves room for it.
      {"blocks that leave less than a header", 1000, 1420, 102, 4, 0, 0, 101, 0},
      // An odd chunk is padded: 6 bytes would be left, one sample fewer leaves a JUNK header.
      {"odd samples, their chunk padded", 1000, 1020, 5, 1, 0, 0, 4, 0},
      {"blocks past the stretch, with bytes to spare", 1000, 1016, 16, 1024, 20000, 0, 16, 16384 + 8 - 16},
      {"blocks past the stretch, no bytes to spare", 1000, 1016, 16, 1024, 0, 0, 0, 0},
      {"no units", 1000, 2000, 0, 0, 0, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SilentStretch> stretches = {{c.from, c.to, c.units}};
    SoundChunkForm form;
    form.id[1] = '1';
    form.sample_size = c.sample_size;
    form.chunk_bytes = c.chunk_bytes;
    const ResumedStream stream = decodekit::WithStretchesSilentChunks(kFile, stretches, form, c.spare);
    ASSERT_FALSE(stream.empty());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> placed;
    const Bytes b = Rendered(stream, &placed);
    EXPECT_EQ(b.size(), kFile + c.grows);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].first, c.to);  // the file's bytes after the stretch, all of them
    const std::size_t stretch_end = std::size_t(placed[1].second);
    const Walked walked = Walk(b, std::size_t(c.from), stretch_end);
    EXPECT_EQ(walked.end, stretch_end) << "the chunks end where the file's bytes go on";
    EXPECT_EQ(c.sample_size ? walked.sound_bytes / c.sample_size : walked.sound_chunks, c.held_units);
    EXPECT_EQ(stretches[0].units, c.held_units);
  }
  std::vector<SilentStretch> odd = {{1000, 1001 + 100, 5}};
  EXPECT_TRUE(decodekit::WithStretchesSilentChunks(kFile, odd, SoundChunkForm()).empty());
  std::vector<SilentStretch> outside = {{kFile - 100, kFile + 100, 5}};
  EXPECT_TRUE(decodekit::WithStretchesSilentChunks(kFile, outside, SoundChunkForm()).empty());
}

TEST(AviSilentChunks, ACompressedAviDamagedInItsMiddleKeepsEveryUnitOfItsHeader) {
  if (!audiofixtures::HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList tone = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=12", "-ac", "2"};
  const struct {
    const char* name;
    QStringList codec;
    std::uint8_t silence;  // what the chunks standing for the damage hold
    bool piped = false;    // written to a pipe: no index, no length named
    bool mp3 = false;      // its chunks of silence open with a silent frame
  } forms[] = {
      {"mp3.avi", {"-c:a", "libmp3lame", "-b:a", "192k"}, 0, false, true},
      // No index: a frame a chunk timed by the chunks' count alone.
      {"piped mp3.avi", {"-c:a", "libmp3lame", "-b:a", "128k", "-f", "avi"}, 0, true, true},
      // Frames of many sizes: a chunk of silence of their average holds no frame as long.
      {"piped vbr mp3.avi", {"-c:a", "libmp3lame", "-q:a", "4", "-f", "avi"}, 0, true, true},
      {"ima.avi", {"-c:a", "adpcm_ima_wav"}, 0},
      // Unsigned samples, whose silence is 0x80.
      {"8-bit.avi", {"-c:a", "pcm_u8"}, 0x80},
      {"video ac3.avi",
       {"-f", "lavfi", "-i", "testsrc=d=12:s=160x120:r=25", "-map", "1:v", "-map", "0:a", "-c:v",
        "mpeg4", "-c:a", "ac3"},
       0},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    const QString path = dir.filePath(form.name);
    if (form.piped) {
      QProcess ffmpeg;
      ffmpeg.setStandardOutputFile(path);
      ffmpeg.start("ffmpeg", tone + form.codec + QStringList{"pipe:1"});
      ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    } else {
      ASSERT_TRUE(audiofixtures::RunEncoder("ffmpeg", tone + form.codec + QStringList{path}));
    }
    Bytes bytes = audiofixtures::ReadBytes(path);
    const std::size_t piece = 16384;
    std::vector<std::size_t> zeroed;
    for (std::size_t at = 2 * piece; at + piece <= bytes.size(); at += 3 * piece) {
      std::fill_n(bytes.begin() + std::ptrdiff_t(at), piece, 0);
      zeroed.push_back(at);
    }
    const decodekit::MemorySource source(bytes.data(), bytes.size());
    const decodekit::ContainerLength length = decodekit::AviLength(source);
    EXPECT_FALSE(length.cut);
    EXPECT_TRUE(length.shifted);
    EXPECT_TRUE(length.pauses_timed);
    ASSERT_FALSE(length.resumed.empty());
    // Every byte in its place: the stream is the file's length.
    std::uint64_t streamed = 0;
    for (const decodekit::StreamPiece& p : length.resumed)
      streamed += p.bytes.empty() ? p.to - p.from : p.bytes.size();
    EXPECT_EQ(streamed, bytes.size());
    // Each chunk of sound made for the damage holds silence: of MP3, a silent frame of the
    // stream, which the next frame's bit reservoir is taken from.
    for (std::size_t i = 0; i + 1 < length.resumed.size(); ++i) {
      const Bytes& header = length.resumed[i].bytes;
      if (header.size() != 8 || header[2] != 'w' || header[3] != 'b') continue;
      Bytes samples;
      for (std::size_t j = i + 1; j < length.resumed.size() && samples.size() < Little(header, 4);
           ++j)
        samples.insert(samples.end(), length.resumed[j].bytes.begin(),
                       length.resumed[j].bytes.end());
      ASSERT_GE(samples.size(), Little(header, 4));
      samples.resize(Little(header, 4));  // less the padding of an odd chunk
      std::size_t silent_from = 0;
      if (form.mp3) {
        const decodekit::MpegFrame frame = decodekit::ParseMpegFrame(samples.data());
        // The chunk just holds it: bytes after a frame lose the parser its place.
        EXPECT_TRUE(frame.valid && frame.layer == 3 && std::size_t(frame.bytes) == samples.size())
            << "no silent frame the chunk of silence at piece " << i << " just holds";
        silent_from = 4;
      }
      EXPECT_TRUE(std::all_of(samples.begin() + std::ptrdiff_t(silent_from), samples.end(),
                              [&form](std::uint8_t b) { return b == form.silence; }));
    }
    // The chunk each zeroed piece begins in keeps what is left of its music: the file's bytes
    // run on up to the zeros, and no chunk of silence stands before them.
    for (const std::size_t at : zeroed) {
      bool kept = false;
      for (const decodekit::StreamPiece& p : length.resumed)
        kept = kept || (p.bytes.empty() && p.from < at && p.to >= at);
      EXPECT_TRUE(kept) << "the piece zeroed at " << at;
    }
    // A third of the song silent, near enough, and the whole held.
    EXPECT_NEAR(length.damaged_seconds, 4, 1);
    EXPECT_NEAR(length.held_seconds, 12, 0.1);
  }
}

}  // namespace
