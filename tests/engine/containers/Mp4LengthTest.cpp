// What an MP4 file's tables say it holds, from box trees made here: the sound track's frames
// less the edit list's priming and the last frame, bounded by what the edit list plays, its
// samples placed by their chunks or fragments' runs before the end of the file; a box or a
// sample past the end is a cut, in every layout; no measure where the file gives none of its
// own, and never a read past a box or the file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"
#include "engine/decodekit/DecoderTable.h"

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

Bytes Cut(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(size)); }

// Where the n-th box of a type (0 first) starts.
std::size_t BoxAt(const Bytes& bytes, const char* type, int n = 0) {
  auto at = bytes.begin();
  for (int i = 0;; ++i) {
    at = std::search(at, bytes.end(), type, type + 4);
    EXPECT_NE(at, bytes.end()) << type << " " << n;
    if (i == n || at == bytes.end()) return std::size_t(at - bytes.begin()) - 4;
    ++at;
  }
}

constexpr int kRate = 44100;
constexpr int kFrame = 1024;
constexpr int kFrameBytes = 200;
constexpr int kPerChunk = 43;  // a second of frames in a chunk, as muxers interleave
const double kFrameSeconds = double(kFrame) / kRate;

const Bytes kFtyp = Box("ftyp", Cat({Bytes{'M', '4', 'A', ' '}, Be(0, 4)}));

// A movie of one track: frames AAC frames at 44100 Hz of 200 bytes each, an edit list skipping
// the priming of one frame and playing played ticks of the movie's timescale of 1000, unless
// edits are given; its chunks of 43 frames from the offset given on, one after another.
struct Movie {
  std::uint32_t frames = 431;  // 10.0 s
  std::uint32_t sized = 431;   // frames the size table counts
  std::string handler = "soun";
  Bytes edits = Cat({Be(1, 4), Be(9985, 4), Be(kFrame, 4), Be(0x00010000, 4)});
  bool with_edits = true;
  bool placed = true;       // with chunk offsets (stsc, stco)
  bool wide_offsets = false;  // co64
};

Bytes Track(const Movie& m, std::uint64_t media_at) {
  const Bytes stts = Box("stts", Cat({Be(0, 4), Be(1, 4), Be(m.frames, 4), Be(kFrame, 4)}));
  Bytes sizes;
  for (std::uint32_t i = 0; i < m.sized; ++i) sizes = Cat({sizes, Be(kFrameBytes, 4)});
  const Bytes stsz = Box("stsz", Cat({Be(0, 4), Be(0, 4), Be(m.sized, 4), sizes}));
  Bytes chunks;
  const std::uint32_t chunk_count = (m.sized + kPerChunk - 1) / kPerChunk;
  for (std::uint32_t i = 0; i < chunk_count; ++i)
    chunks = Cat({chunks, Be(media_at + std::uint64_t(i) * kPerChunk * kFrameBytes, m.wide_offsets ? 8 : 4)});
  const Bytes placing =
      m.placed ? Cat({Box("stsc", Cat({Be(0, 4), Be(1, 4), Be(1, 4), Be(kPerChunk, 4), Be(1, 4)})),
                      Box(m.wide_offsets ? "co64" : "stco", Cat({Be(0, 4), Be(chunk_count, 4), chunks}))})
               : Bytes();
  const Bytes mdhd = Box("mdhd", Cat({Be(0, 4), Be(0, 4), Be(0, 4), Be(kRate, 4), Be(m.frames * kFrame, 4), Be(0, 4)}));
  const Bytes hdlr = Box("hdlr", Cat({Be(0, 4), Be(0, 4), Bytes(m.handler.begin(), m.handler.end()), Bytes(12, 0)}));
  const Bytes mdia = Box("mdia", Cat({mdhd, hdlr, Box("minf", Box("stbl", Cat({stts, stsz, placing})))}));
  const Bytes edts = m.with_edits ? Box("edts", Box("elst", Cat({Be(0, 4), m.edits}))) : Bytes();
  return Box("trak", Cat({Box("tkhd", Bytes(84, 0)), edts, mdia}));
}

Bytes MovieBox(const std::vector<Movie>& tracks, std::uint64_t media_at) {
  Bytes all = Box("mvhd", Cat({Be(0, 4), Be(0, 4), Be(0, 4), Be(1000, 4), Be(9985, 4), Bytes(80, 0)}));
  for (const Movie& m : tracks) all = Cat({all, Track(m, media_at)});
  return Box("moov", all);
}

// The movie box before its media data (as -movflags +faststart and taggers write it), or
// after it (ffmpeg's default); the first track's samples fill the media data.
Bytes File(const std::vector<Movie>& tracks, bool movie_first = true, const Bytes& after = {}) {
  const Bytes mdat = Box("mdat", Bytes(std::size_t(tracks[0].sized) * kFrameBytes, 0x21));
  if (!movie_first) return Cat({kFtyp, mdat, MovieBox(tracks, kFtyp.size() + 8), after});
  const std::size_t movie_size = MovieBox(tracks, 0).size();
  return Cat({kFtyp, MovieBox(tracks, kFtyp.size() + movie_size + 8), mdat, after});
}

Bytes File(const Movie& m = Movie(), bool movie_first = true, const Bytes& after = {}) {
  return File(std::vector<Movie>{m}, movie_first, after);
}

// A fragmented movie: a movie box without samples, whose mvex gives each sample 1024 ticks
// and 200 bytes, then fragments of 43 frames (a moof whose run gives each sample's size, or
// none, and its mdat), a segment index before them all or before each where asked, and what
// follows them.
struct Fragments {
  int count = 5;
  bool sizes_in_runs = true;
  std::uint64_t whole_ticks = 0;  // mehd's, where given
  bool index_all = false;
  bool index_each = false;
  bool timed = false;  // each fragment with its decode time (tfdt)
  bool extends_first = false;  // the movie's extends box before its track
  // Each fragment's frames in two runs of their own track fragments, without a base of their
  // own: the first's data placed from the moof, the second's following it.
  bool two_runs = false;
  // Each sample's duration in the run too, the tenth of the third fragment's this where given.
  bool durations_in_runs = false;
  std::uint64_t damaged_duration = 0;
  Bytes after;
};

Bytes Fragment(const Fragments& f, int sequence) {
  const std::uint32_t flags = 0x1 | (f.sizes_in_runs ? 0x200 : 0) | (f.durations_in_runs ? 0x100 : 0);
  Bytes sizes;
  for (int i = 0; i < kPerChunk; ++i) {
    const bool damaged = f.damaged_duration > 0 && sequence == 3 && i == 9;
    if (f.durations_in_runs) sizes = Cat({sizes, Be(damaged ? f.damaged_duration : kFrame, 4)});
    if (f.sizes_in_runs) sizes = Cat({sizes, Be(kFrameBytes, 4)});
  }
  const auto split = [&](std::uint32_t data_offset) {
    const auto run = [&](std::uint32_t run_flags, int count, const Bytes& offset) {
      Bytes run_sizes;
      for (int i = 0; i < count; ++i) run_sizes = Cat({run_sizes, Be(kFrameBytes, 4)});
      return Box("traf", Cat({Box("tfhd", Cat({Be(0, 4), Be(1, 4)})),
                              Box("trun", Cat({Be(run_flags, 4), Be(std::uint64_t(count), 4), offset, run_sizes}))}));
    };
    return Box("moof", Cat({Box("mfhd", Cat({Be(0, 4), Be(std::uint64_t(sequence), 4)})),
                            run(0x201, 20, Be(data_offset, 4)), run(0x200, kPerChunk - 20, Bytes())}));
  };
  if (f.two_runs)
    return Cat({split(std::uint32_t(split(0).size() + 8)), Box("mdat", Bytes(kPerChunk * kFrameBytes, 0x21))});
  const auto moof = [&](std::uint32_t data_offset) {
    const Bytes tfhd = Box("tfhd", Cat({Be(0x020000, 4), Be(1, 4)}));  // its base is the moof
    const Bytes trun = Box("trun", Cat({Be(flags, 4), Be(kPerChunk, 4), Be(data_offset, 4), sizes}));
    const Bytes tfdt = f.timed ? Box("tfdt", Cat({Be(0, 4), Be(std::uint64_t(sequence - 1) * kPerChunk * kFrame, 4)})) : Bytes();
    return Box("moof", Cat({Box("mfhd", Cat({Be(0, 4), Be(std::uint64_t(sequence), 4)})), Box("traf", Cat({tfhd, tfdt, trun}))}));
  };
  const Bytes header = moof(0);
  return Cat({moof(std::uint32_t(header.size() + 8)), Box("mdat", Bytes(kPerChunk * kFrameBytes, 0x21))});
}

Bytes SegmentIndex(const std::vector<Bytes>& fragments, int first) {
  Bytes references;
  for (const Bytes& fragment : fragments)
    references = Cat({references, Be(fragment.size(), 4), Be(kPerChunk * kFrame, 4), Be(0x90000000u, 4)});
  return Box("sidx", Cat({Be(0, 4), Be(1, 4), Be(kRate, 4), Be(std::uint64_t(first) * kPerChunk * kFrame, 4), Be(0, 4),
                          Be(0, 2), Be(fragments.size(), 2), references}));
}

Bytes FragmentedFile(const Fragments& f = Fragments()) {
  const Bytes empty_table = Cat({Box("stts", Be(0, 8)), Box("stsc", Be(0, 8)), Box("stsz", Bytes(12, 0)), Box("stco", Be(0, 8))});
  const Bytes tkhd = Box("tkhd", Cat({Be(0, 4), Be(0, 8), Be(1, 4), Bytes(72, 0)}));
  const Bytes mdhd = Box("mdhd", Cat({Be(0, 4), Be(0, 8), Be(kRate, 4), Be(0, 8)}));
  const Bytes hdlr = Box("hdlr", Cat({Be(0, 8), Bytes{'s', 'o', 'u', 'n'}, Bytes(12, 0)}));
  const Bytes trak = Box("trak", Cat({tkhd, Box("mdia", Cat({mdhd, hdlr, Box("minf", Box("stbl", empty_table))}))}));
  const Bytes mehd = f.whole_ticks > 0 ? Box("mehd", Cat({Be(0, 4), Be(f.whole_ticks, 4)})) : Bytes();
  const Bytes trex = Box("trex", Cat({Be(0, 4), Be(1, 4), Be(1, 4), Be(kFrame, 4), Be(kFrameBytes, 4), Be(0, 4)}));
  const Bytes mvhd = Box("mvhd", Cat({Be(0, 4), Be(0, 8), Be(kRate, 4), Be(0, 4), Bytes(80, 0)}));
  const Bytes mvex = Box("mvex", Cat({mehd, trex}));
  Bytes file = Cat({kFtyp, Box("moov", f.extends_first ? Cat({mvhd, mvex, trak}) : Cat({mvhd, trak, mvex}))});
  std::vector<Bytes> fragments;
  for (int i = 0; i < f.count; ++i) fragments.push_back(Fragment(f, i + 1));
  if (f.index_all) file = Cat({file, SegmentIndex(fragments, 0)});
  for (int i = 0; i < f.count; ++i) {
    if (f.index_each) file = Cat({file, SegmentIndex({fragments[std::size_t(i)]}, i)});
    file = Cat({file, fragments[std::size_t(i)]});
  }
  return Cat({file, f.after});
}

decodekit::ContainerLength Measure(const Bytes& bytes) {
  // Each its own buffer, so that a read past it is the sanitizers' to see.
  const Bytes own = bytes;
  return decodekit::MeasureContainer(own.data(), own.size());
}

struct Expected {
  const char* name;
  Bytes file;
  double held;   // -1: no measure
  double whole;  // -1: none said
  bool cut;
};

void ExpectMeasures(const std::vector<Expected>& cases) {
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.name);
    const decodekit::ContainerLength length = Measure(c.file);
    EXPECT_NEAR(length.held_seconds, c.held, 1e-6);
    EXPECT_NEAR(length.whole_seconds, c.whole, 1e-6);
    EXPECT_EQ(length.cut, c.cut);
  }
}

}  // namespace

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
    Bytes stream;
    for (const decodekit::StreamPiece& piece : length.resumed) {
      ASSERT_LE(piece.to, c.file.size());
      const Bytes bytes = piece.bytes.empty() ? Bytes(c.file.begin() + std::ptrdiff_t(piece.from),
                                                      c.file.begin() + std::ptrdiff_t(piece.to))
                                              : piece.bytes;
      stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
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
