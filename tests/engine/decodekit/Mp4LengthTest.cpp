// What an MP4 file's tables say it holds, from box trees made here: the sound track's frames
// less the edit list's priming and the last frame, bounded by what the edit list plays; no
// measure where the file gives none of its own, and never a read past a box or the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/decodekit/Mp4Length.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Be(std::uint64_t value, int count) {
  Bytes out;
  for (int i = count - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Box(const char* type, const Bytes& body) {
  return Cat({Be(body.size() + 8, 4), Bytes(type, type + 4), body});
}

constexpr int kRate = 44100;
constexpr int kFrame = 1024;

// A movie of one track: frames AAC frames at 44100 Hz, an edit list skipping the priming
// of one frame and playing played ticks of the movie's timescale of 1000, unless edits are
// given.
struct Movie {
  std::uint32_t frames = 431;  // 10.0 s
  std::uint32_t sized = 431;   // frames the size table counts
  std::string handler = "soun";
  Bytes edits = Cat({Be(1, 4), Be(9985, 4), Be(kFrame, 4), Be(0x00010000, 4)});
  bool with_edits = true;
};

Bytes Track(const Movie& m) {
  const Bytes stts = Box("stts", Cat({Be(0, 4), Be(1, 4), Be(m.frames, 4), Be(kFrame, 4)}));
  Bytes sizes;
  for (std::uint32_t i = 0; i < m.sized; ++i) sizes = Cat({sizes, Be(200, 4)});
  const Bytes stsz = Box("stsz", Cat({Be(0, 4), Be(0, 4), Be(m.sized, 4), sizes}));
  const Bytes mdhd = Box("mdhd", Cat({Be(0, 4), Be(0, 4), Be(0, 4), Be(kRate, 4), Be(m.frames * kFrame, 4), Be(0, 4)}));
  const Bytes hdlr = Box("hdlr", Cat({Be(0, 4), Be(0, 4), Bytes(m.handler.begin(), m.handler.end()), Bytes(12, 0)}));
  const Bytes mdia = Box("mdia", Cat({mdhd, hdlr, Box("minf", Box("stbl", Cat({stts, stsz})))}));
  const Bytes edts = m.with_edits ? Box("edts", Box("elst", Cat({Be(0, 4), m.edits}))) : Bytes();
  return Box("trak", Cat({Box("tkhd", Bytes(84, 0)), edts, mdia}));
}

Bytes File(const Bytes& tracks, const Bytes& after = Box("mdat", Bytes(64, 0))) {
  const Bytes mvhd = Box("mvhd", Cat({Be(0, 4), Be(0, 4), Be(0, 4), Be(1000, 4), Be(9985, 4), Bytes(80, 0)}));
  return Cat({Box("ftyp", Cat({Bytes{'M', '4', 'A', ' '}, Be(0, 4)})), Box("moov", Cat({mvhd, tracks})), after});
}

}  // namespace

TEST(Mp4Length, TheSoundTrackIsMeasuredByItsOwnTables) {
  const double frame = double(kFrame) / kRate;
  const Movie plain;
  Movie unedited;
  unedited.with_edits = false;
  Movie short_play;
  short_play.edits = Cat({Be(1, 4), Be(4000, 4), Be(kFrame, 4), Be(0x00010000, 4)});
  Movie delayed;  // an empty edit (a delay) before the media
  delayed.edits = Cat({Be(2, 4), Be(500, 4), Be(0xFFFFFFFFu, 4), Be(0x00010000, 4), Be(9985, 4), Be(kFrame, 4),
                       Be(0x00010000, 4)});
  Movie fewer_sizes;
  fewer_sizes.sized = 200;
  Movie video;
  video.handler = "vide";
  Movie shorter;
  shorter.frames = shorter.sized = 100;
  struct Case {
    const char* name;
    Bytes file;
    double seconds;  // -1: no measure
  };
  const auto without_ftyp = [](const Bytes& file) { return Bytes(file.begin() + 16, file.end()); };
  const Case cases[] = {
      {"one track, priming skipped", File(Track(plain)), (431 - 2) * frame},
      {"no edit list", File(Track(unedited)), 430 * frame},
      {"an edit list playing 4 s", File(Track(short_play)), 4.0},
      {"a delay before the media", File(Track(delayed)), (431 - 2) * frame},
      {"a size table of fewer frames", File(Track(fewer_sizes)), (200 - 2) * frame},
      {"the movie after its media data",
       Cat({Box("ftyp", Bytes(8, 0)), Box("mdat", Bytes(64, 0)), without_ftyp(File(Track(plain), {}))}),
       (431 - 2) * frame},
      {"a video track beside the sound", File(Cat({Track(video), Track(plain)})), (431 - 2) * frame},
      {"two sound tracks: the shorter", File(Cat({Track(plain), Track(shorter)})), (100 - 2) * frame},
      {"a 64-bit media data size", File(Track(plain), Cat({Be(1, 4), Bytes{'m', 'd', 'a', 't'}, Be(80, 8), Bytes(64, 0)})),
       (431 - 2) * frame},
      {"no sound track", File(Track(video)), -1},
      {"fragments after the movie", File(Track(plain), Box("moof", Bytes(16, 0))), -1},
      {"cut inside its media data", [&] {
         Bytes b = File(Track(plain));
         b.resize(b.size() - 10);
         return b;
       }(), -1},
      {"no ftyp", without_ftyp(File(Track(plain))), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(decodekit::MeasureMp4(c.file.data(), c.file.size()).held_seconds, c.seconds, 1e-6);
  }
}

// Sizes and counts that point past their box or the file give no measure, and are never
// followed: every box of the tree in turn made larger than its parent, and every count in
// turn made huge.
TEST(Mp4Length, SizesAndCountsPastTheirBoxesGiveNoMeasure) {
  const Bytes whole = File(Track(Movie()));
  ASSERT_GT(decodekit::MeasureMp4(whole.data(), whole.size()).held_seconds, 9.0);
  const char* boxes[] = {"moov", "mvhd", "trak", "edts", "elst", "mdia", "mdhd", "hdlr", "minf", "stbl", "stts", "stsz"};
  for (const char* type : boxes) {
    SCOPED_TRACE(type);
    const auto at = std::search(whole.begin(), whole.end(), type, type + 4) - whole.begin() - 4;
    ASSERT_GT(at, 0);
    for (const std::uint32_t size : {0xFFFFFFF0u, 7u, 1u}) {
      Bytes bytes = whole;
      const Bytes be = Be(size, 4);
      std::copy(be.begin(), be.end(), bytes.begin() + at);
      const double seconds = decodekit::MeasureMp4(bytes.data(), bytes.size()).held_seconds;
      EXPECT_TRUE(seconds == -1 || seconds > 9.0) << size << ": " << seconds;
    }
    // The entry count of a table, and a version byte of 1 (wider fields), where it has one.
    for (const std::size_t offset : {std::size_t(12), std::size_t(8)}) {
      Bytes bytes = whole;
      if (std::size_t(at) + offset + 4 > bytes.size()) continue;
      const Bytes be = Be(0xFFFFFFFFu, 4);
      std::copy(be.begin(), be.end(), bytes.begin() + at + std::ptrdiff_t(offset));
      decodekit::MeasureMp4(bytes.data(), bytes.size()).held_seconds;
      bytes = whole;
      bytes[std::size_t(at) + 8] = 1;
      decodekit::MeasureMp4(bytes.data(), bytes.size()).held_seconds;
    }
  }
  // Cut anywhere, each cut its own buffer so that a read past it is the sanitizers' to see.
  for (std::size_t size = 0; size < whole.size(); size += 7) {
    const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
    const double seconds = decodekit::MeasureMp4(cut.data(), cut.size()).held_seconds;
    EXPECT_TRUE(seconds == -1 || seconds > 9.0) << size << ": " << seconds;
  }
}
