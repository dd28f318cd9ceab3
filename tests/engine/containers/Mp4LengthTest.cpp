// What an MP4 file's tables say it holds, from box trees made here: the sound track's frames
// less the edit list's priming and the last frame, a box or a sample past the end a cut, in
// every layout, and never a read past a box or the file, nor of the media data.
#include "Mp4BoxTrees.h"

#include <QTemporaryDir>
#include <cmath>
#include <fstream>

#include "engine/containers/ByteSource.h"
#include "engine/decodekit/DecoderTable.h"

using namespace mp4trees;

TEST(Mp4Length, TheSoundTrackIsMeasuredByItsOwnTables) {
  const double frame = kFrameSeconds;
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
  Movie unplaced;
  unplaced.placed = false;
  Movie wide;
  wide.wide_offsets = true;
  const auto without_ftyp = [](const Bytes& file) { return Bytes(file.begin() + 16, file.end()); };
  ExpectMeasures({
      {"one track, priming skipped", File(plain), (431 - 2) * frame, -1, false},
      {"the movie after its media data", File(plain, false), (431 - 2) * frame, -1, false},
      {"no edit list", File(unedited), 430 * frame, -1, false},
      {"an edit list playing 4 s", File(short_play), 4.0, -1, false},
      {"a delay before the media", File(delayed), (431 - 2) * frame, -1, false},
      {"a size table of fewer frames", File(fewer_sizes), (200 - 2) * frame, -1, false},
      {"no chunk offsets", File(unplaced), (431 - 2) * frame, -1, false},
      {"64-bit chunk offsets", File(wide), (431 - 2) * frame, -1, false},
      {"a video track beside the sound", File({video, plain}), (431 - 2) * frame, -1, false},
      {"two sound tracks: the shorter", File({plain, shorter}), (100 - 2) * frame, -1, false},
      {"a 64-bit media data size",
       Cat({kFtyp, MovieBox({plain}, kFtyp.size() + MovieBox({plain}, 0).size() + 16),
            Be(1, 4), Bytes{'m', 'd', 'a', 't'}, Be(431 * kFrameBytes + 16, 8), Bytes(431 * kFrameBytes, 0)}),
       (431 - 2) * frame, -1, false},
      {"a media data box to the end of the file (size 0)",
       [&] {
         Bytes b = File(plain);
         std::fill_n(b.begin() + std::ptrdiff_t(BoxAt(b, "mdat")), 4, 0);
         return b;
       }(),
       (431 - 2) * frame, -1, false},
      {"an empty fragment after the movie", File(plain, true, Box("moof", Bytes(16, 0))), (431 - 2) * frame, -1, false},
      {"a timescale that makes it longer than ten times the longest song",
       [&] {
         Bytes b = File(unedited);  // no edit list to bound it
         const Bytes one = Be(1, 4);
         std::copy(one.begin(), one.end(), b.begin() + std::ptrdiff_t(BoxAt(b, "mdhd") + 20));
         return b;
       }(),
       -1, -1, false},
      {"no sound track", File(video), -1, -1, false},
      {"no ftyp", without_ftyp(File(plain)), -1, -1, false},
  });
}

// Cut short anywhere in the file, or missing bytes in the middle, the movie tells it: the last
// box runs past the end, or samples do. What the samples before the end hold is held against
// the decoder's output, and the tables say what the file held whole.
TEST(Mp4Length, ACutOrAHoleIsSeenInEveryLayout) {
  const double frame = kFrameSeconds;
  const double whole = (431 - 2) * frame;
  const Bytes faststart = File();
  const Bytes movie_last = File(Movie(), false);
  const std::size_t media = BoxAt(faststart, "mdat") + 8;
  Movie wide;
  wide.wide_offsets = true;
  const Bytes wide_file = File(wide);
  Bytes holed = faststart;  // 20,000 bytes gone from the middle of the media data
  holed.erase(holed.begin() + std::ptrdiff_t(media + 50 * kFrameBytes),
              holed.begin() + std::ptrdiff_t(media + 50 * kFrameBytes + 20000));
  const Bytes tagged = File(Movie(), true, Box("udta", Bytes(1000, 'x')));
  ExpectMeasures({
      // 100 frames before the cut, the priming and the last of them not counted.
      {"movie first, cut inside frame 101", Cut(faststart, media + 100 * kFrameBytes + 50), 98 * frame, whole, true},
      {"movie first, 64-bit offsets, cut inside frame 101", Cut(wide_file, BoxAt(wide_file, "mdat") + 8 + 100 * kFrameBytes + 50),
       98 * frame, whole, true},
      {"movie first, cut inside frame 400", Cut(faststart, media + 400 * kFrameBytes - 1), 397 * frame, whole, true},
      {"movie first, a hole of 20,000 bytes", holed, (431 - 100 - 2) * frame, whole, true},
      {"movie first, cut after its movie box", Cut(faststart, media - 8), 0, whole, true},
      {"movie first, cut inside its media data's header", Cut(faststart, media - 4), 0, whole, true},
      {"movie first, cut inside its movie box", Cut(faststart, BoxAt(faststart, "stsz") + 100), -1, -1, true},
      {"a tag box after the media data, cut", Cut(tagged, tagged.size() - 500), whole, whole, true},
      {"movie last, cut inside its media data", Cut(movie_last, movie_last.size() / 2), -1, -1, true},
      {"movie last, cut inside its movie box", Cut(movie_last, BoxAt(movie_last, "stco") + 20), -1, -1, true},
      {"bytes too few for a box after the movie", Cat({faststart, Bytes(5, 0)}), whole, -1, false},
  });
}

// What taggers and downloads leave after the last box (ID3v1, APEv2 with or without its header
// and an ID3v1 after it, zeros, a short run of junk) is neither a box nor a cut, after
// fragments or a movie box alike.
TEST(Mp4Length, TagsAndZerosAfterTheLastBoxAreNoCut) {
  const double all = (5 * kPerChunk - 1) * kFrameSeconds;
  const double movie = (431 - 2) * kFrameSeconds;
  const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  const auto le = [](std::uint32_t v) { return Bytes{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; };
  const Bytes id3v1 = Cat({text("TAGA song"), Bytes(125 - 6, ' ')});
  const Bytes item = Cat({le(6), le(0), text("Title"), Bytes{0}, text("A song")});
  const auto ape = [&](bool with_header) {
    const auto part = [&](std::uint32_t flags) {
      return Cat({text("APETAGEX"), le(2000), le(std::uint32_t(item.size()) + 32), le(1), le(flags), Bytes(8, 0)});
    };
    return Cat({with_header ? part(0xA0000000u) : Bytes(), item, part(with_header ? 0x80000000u : 0)});
  };
  const std::pair<const char*, Bytes> tails[] = {
      {"ID3v1", id3v1},
      {"APEv2 with its header", ape(true)},
      {"APEv2 without its header", ape(false)},
      {"APEv2, then ID3v1", Cat({ape(true), id3v1})},
      {"512 zeros", Bytes(512, 0)},
      {"2,048 zeros", Bytes(2048, 0)},
      {"a free box", Box("free", Bytes(1016, 0))},
      {"zeros, then ID3v1", Cat({Bytes(100, 0), id3v1})},
      {"a short run of junk", Bytes(40, 0xC3)},
  };
  for (const auto& [name, tail] : tails) {
    Fragments tagged;
    tagged.after = tail;
    ExpectMeasures({
        {name, FragmentedFile(tagged), all, -1, false},
        {name, File(Movie(), true, tail), movie, -1, false},
        {name, File(Movie(), false, tail), movie, -1, false},
    });
  }
}

// Sizes and counts that point past their box or the file are never followed, and give no
// measure longer than the file holds: every box of the tree in turn made larger than its
// parent or smaller than its header, and every count in turn made huge.
TEST(Mp4Length, SizesAndCountsPastTheirBoxesAreNotFollowed) {
  const std::pair<Bytes, std::vector<const char*>> files[] = {
      {File(), {"moov", "mvhd", "trak", "edts", "elst", "mdia", "mdhd", "hdlr", "minf", "stbl", "stts", "stsz",
                "stsc", "stco", "mdat"}},
      {FragmentedFile(), {"moov", "trak", "mvex", "trex", "moof", "mfhd", "traf", "tfhd", "trun", "mdat"}},
  };
  for (const auto& [whole, boxes] : files) {
    const double most = Measure(whole).held_seconds;
    ASSERT_GT(most, 4.0);
    const auto bounded = [most](const decodekit::ContainerLength& length) {
      EXPECT_LE(length.held_seconds, most + 1e-6);
      EXPECT_TRUE(std::isfinite(length.whole_seconds));
    };
    for (const char* type : boxes) {
      SCOPED_TRACE(type);
      const std::size_t at = BoxAt(whole, type);
      for (const std::uint32_t size : {0xFFFFFFF0u, 7u, 1u}) {
        Bytes bytes = whole;
        const Bytes be = Be(size, 4);
        std::copy(be.begin(), be.end(), bytes.begin() + std::ptrdiff_t(at));
        bounded(Measure(bytes));
      }
      // The entry count of a table, a flag or an offset, and a version byte of 1 (wider fields).
      for (const std::size_t offset : {std::size_t(8), std::size_t(12), std::size_t(16), std::size_t(20)}) {
        if (at + offset + 4 > whole.size()) continue;
        Bytes bytes = whole;
        const Bytes be = Be(0xFFFFFFFFu, 4);
        std::copy(be.begin(), be.end(), bytes.begin() + std::ptrdiff_t(at + offset));
        Measure(bytes);
        bytes = whole;
        bytes[at + 8] = 1;
        Measure(bytes);
      }
    }
    // Cut anywhere: what is held is never more than the whole file holds.
    for (std::size_t size = 0; size < whole.size(); size += 97) bounded(Measure(Cut(whole, size)));
  }
}

namespace {

// A file whose media data may not be read: a read inside a media data box's body (past what a
// header of a large size takes) fails the test and gets nothing.
class MediaUnread : public decodekit::ByteSource {
 public:
  explicit MediaUnread(const Bytes& bytes) : bytes_(bytes) {
    for (int n = 0;; ++n) {
      const auto at = std::search(bytes_.begin() + std::ptrdiff_t(n == 0 ? 0 : media_.back().second), bytes_.end(),
                                  std::begin(kMdat), std::end(kMdat) - 1);
      if (at == bytes_.end()) break;
      const std::size_t start = std::size_t(at - bytes_.begin()) - 4;
      std::uint64_t size = 0;
      for (int i = 0; i < 4; ++i) size = size << 8 | bytes_[start + std::size_t(i)];
      if (size == 0) size = bytes_.size() - start;
      // Its header is read as a large size's would be: 16 bytes.
      media_.emplace_back(start + 16, std::min<std::uint64_t>(start + size, bytes_.size()));
    }
  }
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const override {
    if (offset >= bytes_.size()) return 0;
    count = std::min<std::size_t>(count, bytes_.size() - offset);
    for (const auto& [from, to] : media_) {
      if (offset < to && offset + count > from) {
        ADD_FAILURE() << "read " << count << " bytes at " << offset << ", in media data from " << from;
        return 0;
      }
    }
    std::memcpy(out, bytes_.data() + offset, count);
    return count;
  }

 private:
  static constexpr char kMdat[] = "mdat";
  Bytes bytes_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> media_;
};

}  // namespace

// The measure reads a file's boxes where it needs them, never the media data of a codec whose
// frames carry no checksums it checks: a video's pictures cost no memory, whatever their size.
TEST(Mp4Length, TheMediaDataIsNeverRead) {
  Fragments tagged;
  tagged.after = Cat({Bytes{'T', 'A', 'G'}, Bytes(125, ' ')});
  const std::pair<const char*, Bytes> files[] = {
      {"movie first", File()},
      {"movie last", File(Movie(), false)},
      {"fragments", FragmentedFile()},
      {"fragments, then a tag", FragmentedFile(tagged)},
      {"fragments cut inside the third's media data", Cut(FragmentedFile(), BoxAt(FragmentedFile(), "mdat", 2) + 100)},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const decodekit::ContainerLength read = decodekit::MeasureContainer(MediaUnread(bytes));
    const decodekit::ContainerLength whole = Measure(bytes);
    EXPECT_GT(read.held_seconds, 0);
    EXPECT_EQ(read.held_seconds, whole.held_seconds);
    EXPECT_EQ(read.whole_seconds, whole.whole_seconds);
    EXPECT_EQ(read.cut, whole.cut);
  }
}

// An M4A larger than the memory the decode may take is measured all the same: it is not held
// to be measured, and the platform decoder's output is what the memory is for.
TEST(Mp4Length, AFileLargerThanTheDecodeBudgetIsMeasured) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("movie last.m4a").toStdString();
  const Bytes bytes = File(Movie(), false);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  decodekit::DecodedAudio out;
  out.memory_budget_bytes = double(bytes.size()) / 2;
  decodekit::DecoderTable().Load(&out, path);
  EXPECT_FALSE(out.rejected) << out.rejection;
  EXPECT_FALSE(out.out_of_memory);
  EXPECT_NEAR(out.held_seconds, (431 - 2) * kFrameSeconds, 1e-6);
}

namespace {

// The movie last, its frames each opening as an AAC frame of two channels does (0x21), the
// rest of each of bytes of its own.
Bytes MovieLastWithFrames() {
  Bytes file = File(Movie(), false);
  const std::size_t body = kFtyp.size() + 8;
  std::uint32_t noise = 12345;
  for (std::size_t at = body; at < body + 431u * kFrameBytes; ++at) {
    noise = noise * 1103515245u + 12345u;
    file[at] = (at - body) % kFrameBytes == 0 ? 0x21 : std::uint8_t(noise >> 16);
  }
  return file;
}

// The bytes the stream hands the platform decoder in the file's place.
Bytes Streamed(const Bytes& file, const decodekit::ResumedStream& stream) {
  Bytes out;
  for (const decodekit::StreamPiece& piece : stream) {
    if (!piece.bytes.empty()) {
      out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    } else {
      out.insert(out.end(), file.begin() + std::ptrdiff_t(piece.from), file.begin() + std::ptrdiff_t(piece.to));
    }
  }
  return out;
}

}  // namespace

// A range of the one media data box written twice (a resumed download) or missing shifts the
// movie box after it, and every sample after it, by its bytes: the stream handed to the
// platform decoder puts each back where the tables place it, the repeat left out, or what is
// missing filled, and the damage is placed at the samples it touched.
TEST(Mp4Length, ARangeWrittenTwiceOrMissingInTheMediaDataIsPutBackInPlace) {
  const Bytes whole = MovieLastWithFrames();
  const std::size_t half = kFtyp.size() + 8 + 215u * kFrameBytes + 77;
  Bytes twice = whole;
  twice.insert(twice.begin() + std::ptrdiff_t(half), whole.begin() + std::ptrdiff_t(half - 4096),
               whole.begin() + std::ptrdiff_t(half));
  Bytes missing = whole;
  missing.erase(missing.begin() + std::ptrdiff_t(half), missing.begin() + std::ptrdiff_t(half + 4096));
  const decodekit::ContainerLength undamaged = Measure(whole);
  EXPECT_FALSE(undamaged.shifted);
  EXPECT_TRUE(undamaged.resumed.empty());
  // Where the range begins, in seconds of the music less the priming the edit list skips.
  const auto at_seconds = [](std::size_t at) {
    return double((at - kFtyp.size() - 8) / kFrameBytes) * kFrameSeconds - kFrameSeconds;
  };
  {
    SCOPED_TRACE("written twice");
    const decodekit::ContainerLength length = Measure(twice);
    EXPECT_TRUE(length.shifted);
    EXPECT_FALSE(length.cut);
    EXPECT_NEAR(length.held_seconds, undamaged.held_seconds, 1e-6);
    EXPECT_TRUE(Streamed(twice, length.resumed) == whole);
    EXPECT_NEAR(length.missing_from_seconds, at_seconds(half - 4096), kFrameSeconds + 1e-6);
    EXPECT_NEAR(length.twice_passed_seconds, 4096.0 / kFrameBytes * kFrameSeconds, 2 * kFrameSeconds);
  }
  {
    SCOPED_TRACE("missing");
    const decodekit::ContainerLength length = Measure(missing);
    EXPECT_TRUE(length.shifted);
    EXPECT_FALSE(length.cut);
    EXPECT_NEAR(length.held_seconds, undamaged.held_seconds, 1e-6);
    const Bytes streamed = Streamed(missing, length.resumed);
    ASSERT_EQ(streamed.size(), whole.size());
    // Every byte but those of the frames the range touched stands where it did.
    const std::size_t touched_from = half - (half - kFtyp.size() - 8) % kFrameBytes;
    const std::size_t touched_to = touched_from + 4096 + 2 * kFrameBytes;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (i < touched_from || i >= touched_to) {
        ASSERT_EQ(streamed[i], whole[i]) << i;
      }
    }
    EXPECT_NEAR(length.missing_from_seconds, at_seconds(half), kFrameSeconds + 1e-6);
    EXPECT_NEAR(length.damaged_seconds, 4096.0 / kFrameBytes * kFrameSeconds, 2 * kFrameSeconds);
  }
  // Tags after the movie box shift nothing.
  const decodekit::ContainerLength tagged = Measure(Cat({whole, Bytes{'T', 'A', 'G'}, Bytes(125, ' ')}));
  EXPECT_FALSE(tagged.shifted);
  EXPECT_NEAR(tagged.held_seconds, undamaged.held_seconds, 1e-6);
}
