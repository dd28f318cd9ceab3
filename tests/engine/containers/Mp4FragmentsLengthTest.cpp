// What a fragmented MP4 file says it holds: its samples in the runs of its fragments, a cut
// fragment seen, a fragment whose header is lost passed over, and every whole fragment past a
// lost place standing where it stands.
#include "Mp4BoxTrees.h"

#include "common/UnfinishedDownloads.h"

using namespace mp4trees;

namespace {

// The stream a resumed walk hands the decoder: each piece's own bytes, or the file's it names.
Bytes HandedOn(const decodekit::ContainerLength& length, const Bytes& file) {
  Bytes stream;
  for (const decodekit::StreamPiece& piece : length.resumed) {
    EXPECT_LE(piece.to, file.size());
    if (!piece.bytes.empty()) {
      stream.insert(stream.end(), piece.bytes.begin(), piece.bytes.end());
    } else if (piece.from <= piece.to && piece.to <= file.size()) {
      stream.insert(stream.end(), file.begin() + std::ptrdiff_t(piece.from),
                    file.begin() + std::ptrdiff_t(piece.to));
    }
  }
  return stream;
}

}  // namespace

// Fragmented files (-movflags frag_keyframe+empty_moov, and the DASH form with its segment
// index) hold their samples in runs of fragments: measured the same way. Cut inside a
// fragment, the fragments after it are unknown, unless the movie's extends box or one index
// for them all says how long they play.
TEST(Mp4Length, FragmentsAreMeasuredAndTheirCutsSeen) {
  const double frame = kFrameSeconds;
  const double all = (5 * kPerChunk - 1) * frame;  // the last frame not counted
  Fragments defaults;
  defaults.sizes_in_runs = false;
  Fragments extends;
  extends.whole_ticks = 5 * kPerChunk * kFrame;
  Fragments indexed;
  indexed.index_all = true;
  Fragments each_indexed;
  each_indexed.index_each = true;
  Fragments random_access;
  random_access.after = Box("mfra", Box("mfro", Be(0, 8)));
  Fragments extends_first;
  extends_first.sizes_in_runs = false;
  extends_first.extends_first = true;
  Fragments two_runs;
  two_runs.two_runs = true;
  Fragments timed_runs;
  timed_runs.durations_in_runs = true;
  // One sample's duration all ones: bounded by its neighbours', not hours of music.
  Fragments damaged_duration = timed_runs;
  damaged_duration.damaged_duration = 0xFFFFFFFF;
  Fragments damaged_and_extends = damaged_duration;
  damaged_and_extends.whole_ticks = 5 * kPerChunk * kFrame;
  const Bytes plain = FragmentedFile();
  // Ten frames and 50 bytes into the third fragment's media data.
  const auto in_third = [](const Bytes& b) { return Cut(b, BoxAt(b, "mdat", 2) + 8 + 10 * kFrameBytes + 50); };
  const double held_in_third = (2 * kPerChunk + 10 - 1) * frame;
  const auto page_in_third = [](const Bytes& b) {
    const std::string page(1500, 'x');
    return Cat({Cut(b, BoxAt(b, "mdat", 3) - 500), Bytes(page.begin(), page.end())});
  };
  // Made at its full size and filled up to ten frames and 50 bytes into the third fragment's
  // media data.
  const auto zeros_in_third = [](Bytes b) {
    std::fill(b.begin() + std::ptrdiff_t(BoxAt(b, "mdat", 2) + 8 + 10 * kFrameBytes + 50),
              b.end(), 0);
    return b;
  };
  ExpectMeasures({
      {"whole", plain, all, -1, false},
      {"whole, sizes from the defaults", FragmentedFile(defaults), all, -1, false},
      {"whole, with a segment index before each fragment", FragmentedFile(each_indexed), all, -1, false},
      {"whole, sizes from the defaults of an extends box before the track", FragmentedFile(extends_first), all, -1,
       false},
      {"whole, two runs a fragment", FragmentedFile(two_runs), all, -1, false},
      {"whole, each sample's duration in its run", FragmentedFile(timed_runs), all, -1, false},
      {"one sample's duration in a run all ones", FragmentedFile(damaged_duration), all, -1, false},
      {"the same, its whole length in the movie's extends box", FragmentedFile(damaged_and_extends),
       all, -1, false},
      {"the same, cut inside the third fragment's media data", in_third(FragmentedFile(damaged_duration)),
       held_in_third, -1, true},
      // Cut inside the second run's data: its frames after the cut are not held.
      {"two runs a fragment, cut inside the third fragment's second run",
       Cut(FragmentedFile(two_runs), BoxAt(FragmentedFile(two_runs), "mdat", 2) + 8 + 30 * kFrameBytes + 50),
       (2 * kPerChunk + 30 - 1) * frame, -1, true},
      {"cut inside the third fragment's media data", in_third(plain), held_in_third, -1, true},
      {"the same, sizes from the defaults", in_third(FragmentedFile(defaults)), held_in_third, -1, true},
      {"the same, its whole length in the movie's extends box", in_third(FragmentedFile(extends)), held_in_third,
       5 * kPerChunk * frame, true},
      {"the same, one segment index for them all", in_third(FragmentedFile(indexed)), held_in_third,
       5 * kPerChunk * frame, true},
      {"the same, a segment index before each fragment", in_third(FragmentedFile(each_indexed)), held_in_third, -1,
       true},
      {"cut inside the third fragment's moof", Cut(plain, BoxAt(plain, "trun", 2) + 20), (2 * kPerChunk - 1) * frame,
       -1, true},
      // The second fragment's media data then runs into the third's, whose bytes are music:
      // the walk finds the fourth fragment by its signature and goes on.
      {"a hole of 5,000 bytes in the second fragment's media data",
       [&] {
         Bytes b = plain;
         const auto at = b.begin() + std::ptrdiff_t(BoxAt(b, "mdat", 1) + 100);
         b.erase(at, at + 5000);
         return b;
       }(),
       (4 * kPerChunk - 1) * frame, -1, false},
      {"cut inside the random access box after the fragments",
       Cut(FragmentedFile(random_access), FragmentedFile(random_access).size() - 4), all, all, true},
      // A proxy's page after a cut near the end of the third fragment's media data, which
      // runs on over the page: every sample of it lies inside the file.
      {"a proxy's page after a cut inside the third fragment's media data",
       page_in_third(plain), (3 * kPerChunk - 1) * frame, -1, true},
      {"the same, its whole length in the movie's extends box",
       page_in_third(FragmentedFile(extends)), (3 * kPerChunk - 1) * frame, 5 * kPerChunk * frame,
       true},
      // Every box whole, but fewer fragments than the file names: cut between two of them.
      {"whole, its whole length in the movie's extends box", FragmentedFile(extends), all, -1,
       false},
      // A copy's zeros, rounded up to its file system's cluster, from the last box's end.
      {"rounded up to a 64 KiB block by a copy",
       [&] {
         Bytes b = plain;
         b.resize(b.size() + testfiles::ZerosToABlock(b.size(), 65536), 0);
         return b;
       }(),
       all, -1, false},
      {"whole, one segment index for them all", FragmentedFile(indexed), all, -1, false},
      {"cut between the third and fourth fragments, its whole length in the movie's extends box",
       Cut(FragmentedFile(extends), BoxAt(FragmentedFile(extends), "moof", 3)),
       (3 * kPerChunk - 1) * frame, 5 * kPerChunk * frame, true},
      {"cut between the third and fourth fragments, one segment index for them all",
       Cut(FragmentedFile(indexed), BoxAt(FragmentedFile(indexed), "moof", 3)),
       (3 * kPerChunk - 1) * frame, 5 * kPerChunk * frame, true},
      {"zeros from inside the third fragment's media data to the end, its whole length in the "
       "movie's extends box",
       zeros_in_third(FragmentedFile(extends)), (3 * kPerChunk - 1) * frame,
       5 * kPerChunk * frame, true},
      {"zeros from inside the third fragment's media data to the end, one segment index for them "
       "all",
       zeros_in_third(FragmentedFile(indexed)),
       (3 * kPerChunk - 1) * frame, 5 * kPerChunk * frame, true},
  });
  // Naming no length, the zeros are the bytes the file was made to hold: at the rate of the
  // fragments before them they give the whole, an estimate. So they do from the start of a
  // fragment, where a download stopped between two boxes.
  const Bytes from_fourth = [&] {
    Bytes b = plain;
    std::fill(b.begin() + std::ptrdiff_t(BoxAt(b, "moof", 3)), b.end(), 0);
    return b;
  }();
  const std::pair<const char*, Bytes> estimated[] = {
      {"zeros from inside the third fragment's media data to the end", zeros_in_third(plain)},
      {"zeros from the fourth fragment on", from_fourth},
  };
  for (const auto& [name, file] : estimated) {
    SCOPED_TRACE(name);
    const decodekit::ContainerLength length = Measure(file);
    EXPECT_TRUE(length.cut);
    EXPECT_TRUE(length.estimated);
    EXPECT_NEAR(length.whole_seconds, 5 * kPerChunk * frame, 4 * frame);
  }
}

// Where a fragment's header is lost (zeroed, written twice, a size smaller than its header),
// the walk finds the next fragment by its signature and goes on: what the fragments after it
// hold is counted, and where they carry their decode times, what lies from the first to the
// last, the lost fragment included. A media data box to the end of the file (size 0) stays one.
TEST(Mp4Length, AFragmentHeaderLostInTheMiddleIsPassedOver) {
  const double frame = kFrameSeconds;
  const double all = (5 * kPerChunk - 1) * frame;
  const double four = (4 * kPerChunk - 1) * frame;
  Fragments timed;
  timed.timed = true;
  const auto over_third_moof = [](const Bytes& file, const Bytes& bytes) {
    Bytes b = file;
    std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(BoxAt(b, "moof", 2)));
    return b;
  };
  const auto zeroed = [&](const Bytes& file) {
    const std::size_t at = BoxAt(file, "moof", 2);
    return over_third_moof(file, Bytes(BoxAt(file, "mdat", 2) - at, 0));
  };
  const auto twice = [](const Bytes& file) {
    // A resumed download: the bytes from inside the second fragment's data to inside the
    // third's header come again.
    const std::size_t from = BoxAt(file, "mdat", 1) + 3000, to = BoxAt(file, "trun", 2);
    Bytes b(file.begin(), file.begin() + std::ptrdiff_t(to));
    b.insert(b.end(), file.begin() + std::ptrdiff_t(from), file.end());
    return b;
  };
  const Bytes plain = FragmentedFile();
  const Bytes last_to_end = [&] {
    Bytes b = plain;
    std::fill_n(b.begin() + std::ptrdiff_t(BoxAt(b, "mdat", 4)), 4, 0);
    return b;
  }();
  ExpectMeasures({
      {"the third fragment's header zeroed", zeroed(plain), four, -1, false},
      {"the same, fragments with decode times", zeroed(FragmentedFile(timed)), all, -1, false},
      {"16 zeros over the third fragment's header", over_third_moof(plain, Bytes(16, 0)), four, -1, false},
      {"a size smaller than its header", over_third_moof(plain, Be(7, 4)), four, -1, false},
      // Only the media data is left open to the end of the file by writers.
      {"the third fragment's size zeroed", over_third_moof(plain, Be(0, 4)), four, -1, false},
      {"the same, fragments with decode times", over_third_moof(FragmentedFile(timed), Be(0, 4)),
       all, -1, false},
      {"a range written twice, fragments with decode times", twice(FragmentedFile(timed)), all, -1, false},
      {"the last media data to the end of the file (size 0)", last_to_end, all, -1, false},
      // The second song's times start again: each song's fragments are held from its first.
      {"a second song joined after a tag, fragments with decode times",
       Cat({FragmentedFile(timed), Bytes{'T', 'A', 'G'}, Bytes(125, ' '), FragmentedFile(timed)}),
       (10 * kPerChunk - 1) * frame, -1, false},
  });
}

// Past a lost place, the platform decoder is handed the file with the damaged stretch made a
// free box: every whole fragment after it stands where its offsets say, and the stream holds
// what the measure counts, with no place lost. Where the place held no box a writer gives, the
// fragment before it goes too, its end being in doubt. An undamaged file is read as it is.
TEST(Mp4Length, TheStreamPastALostPlaceHoldsEveryWholeFragmentWhereItStands) {
  const double frame = kFrameSeconds;
  const auto over_moof = [](const Bytes& file, int n, const Bytes& bytes) {
    Bytes b = file;
    std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(BoxAt(b, "moof", n)));
    return b;
  };
  const Bytes plain = FragmentedFile();
  Fragments seven;
  seven.count = 7;
  const struct {
    const char* name;
    Bytes file;
    double held;           // of the stream
    std::size_t found_at;  // a fragment after the damage, where it stands in both
  } cases[] = {
      {"the third fragment's size zeroed", over_moof(plain, 2, Be(0, 4)),
       (4 * kPerChunk - 1) * frame, BoxAt(plain, "moof", 3)},
      {"16 zeros over the third fragment's header", over_moof(plain, 2, Bytes(16, 0)),
       (3 * kPerChunk - 1) * frame, BoxAt(plain, "moof", 3)},
      {"two fragments' sizes zeroed",
       over_moof(over_moof(FragmentedFile(seven), 2, Be(0, 4)), 4, Be(0, 4)),
       (5 * kPerChunk - 1) * frame, BoxAt(FragmentedFile(seven), "moof", 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const decodekit::ContainerLength length = Measure(c.file);
    ASSERT_FALSE(length.resumed.empty());
    const Bytes stream = HandedOn(length, c.file);
    ASSERT_EQ(stream.size(), c.file.size());
    EXPECT_TRUE(std::equal(stream.begin() + std::ptrdiff_t(c.found_at), stream.end(),
                           c.file.begin() + std::ptrdiff_t(c.found_at)));
    const decodekit::ContainerLength read = Measure(stream);
    EXPECT_TRUE(read.resumed.empty());
    EXPECT_NEAR(read.held_seconds, c.held, 1e-6);
    EXPECT_FALSE(read.cut);
  }
  EXPECT_TRUE(Measure(plain).resumed.empty());
  EXPECT_TRUE(Measure(File()).resumed.empty());
}

// A fragment whose boxes inside are damaged (a size run past its parent, a track fragment
// naming no track, a run longer than its box) stops the platform decoder there, at a moment of
// its own. The decoder is handed the file with that fragment and its media data made a free
// box, and its time, a whole neighbour's, is told as damaged from where it stood.
TEST(Mp4Length, AFragmentDamagedInsideIsPassedOverWithItsMediaDataAndTold) {
  const double frame = kFrameSeconds;
  const double all = (5 * kPerChunk - 1) * frame;
  const double fragment = kPerChunk * frame;
  // Bytes put over a box of the n-th fragment, at an offset in it.
  const auto over = [](const Bytes& file, const char* type, int n, std::size_t offset,
                       const Bytes& bytes) {
    Bytes b = file;
    std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(BoxAt(b, type, n) + offset));
    return b;
  };
  Fragments timed;
  timed.timed = true;
  Fragments extends;
  extends.whole_ticks = 5 * kPerChunk * kFrame;
  const Bytes plain = FragmentedFile();
  const struct {
    const char* name;
    Bytes file;
    int fragment;  // the damaged one, from 0
  } cases[] = {
      {"the third fragment's mfhd size past its moof", over(plain, "mfhd", 2, 2, Be(0x40, 1)), 2},
      {"the third fragment's tfhd size past its traf", over(plain, "tfhd", 2, 0, Be(0x80, 1)), 2},
      {"the third fragment's traf size past its moof", over(plain, "traf", 2, 2, Be(0x10, 1)), 2},
      {"the third fragment's tfhd naming no track", over(plain, "tfhd", 2, 12, Be(9, 4)), 2},
      {"the third fragment's run counting more samples than its box holds",
       over(plain, "trun", 2, 12, Be(0x00100000, 4)), 2},
      {"the same mfhd damage, fragments with decode times",
       over(FragmentedFile(timed), "mfhd", 2, 2, Be(0x40, 1)), 2},
      {"the same, its whole length in the movie's extends box",
       over(FragmentedFile(extends), "mfhd", 2, 2, Be(0x40, 1)), 2},
      {"the first fragment's mfhd size past its moof", over(plain, "mfhd", 0, 2, Be(0x40, 1)), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const decodekit::ContainerLength length = Measure(c.file);
    EXPECT_NEAR(length.held_seconds, all, 1e-6);
    EXPECT_FALSE(length.cut);
    EXPECT_TRUE(length.shifted);
    EXPECT_NEAR(length.damaged_seconds, fragment, 1e-6);
    EXPECT_NEAR(length.missing_from_seconds, c.fragment * fragment, 1e-6);
    ASSERT_FALSE(length.resumed.empty());
    const Bytes stream = HandedOn(length, c.file);
    ASSERT_EQ(stream.size(), c.file.size());
    // Every byte but the damaged fragment's as it stands; that fragment a free box to the next.
    const std::size_t at = BoxAt(c.file, "moof", c.fragment);
    const std::size_t next = BoxAt(c.file, "moof", c.fragment + 1);
    EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + std::ptrdiff_t(at), c.file.begin()));
    EXPECT_TRUE(std::equal(stream.begin() + std::ptrdiff_t(next), stream.end(),
                           c.file.begin() + std::ptrdiff_t(next)));
    EXPECT_EQ(Bytes(stream.begin() + std::ptrdiff_t(at), stream.begin() + std::ptrdiff_t(at + 8)),
              Cat({Be(next - at, 4), Bytes{'f', 'r', 'e', 'e'}}));
    const decodekit::ContainerLength read = Measure(stream);
    EXPECT_TRUE(read.resumed.empty());
    EXPECT_FALSE(read.shifted);
    EXPECT_NEAR(read.held_seconds, all - fragment, 1e-6);
  }
}
