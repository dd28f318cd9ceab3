#pragma once
// What the MP4 length tests share: box trees made here, a movie of one sound track or of
// fragments, in every layout, and the measures expected of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/containers/ContainerLength.h"

namespace mp4trees {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Be(std::uint64_t value, int count) {
  Bytes out;
  for (int i = count - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes Box(const char* type, const Bytes& body) {
  return Cat({Be(body.size() + 8, 4), Bytes(type, type + 4), body});
}

inline Bytes Cut(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(size)); }

// Where the n-th box of a type (0 first) starts.
inline std::size_t BoxAt(const Bytes& bytes, const char* type, int n = 0) {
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
inline const double kFrameSeconds = double(kFrame) / kRate;

inline const Bytes kFtyp = Box("ftyp", Cat({Bytes{'M', '4', 'A', ' '}, Be(0, 4)}));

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

inline Bytes Track(const Movie& m, std::uint64_t media_at) {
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

inline Bytes MovieBox(const std::vector<Movie>& tracks, std::uint64_t media_at) {
  Bytes all = Box("mvhd", Cat({Be(0, 4), Be(0, 4), Be(0, 4), Be(1000, 4), Be(9985, 4), Bytes(80, 0)}));
  for (const Movie& m : tracks) all = Cat({all, Track(m, media_at)});
  return Box("moov", all);
}

// The movie box before its media data (as -movflags +faststart and taggers write it), or
// after it (ffmpeg's default); the first track's samples fill the media data.
inline Bytes File(const std::vector<Movie>& tracks, bool movie_first = true, const Bytes& after = {}) {
  const Bytes mdat = Box("mdat", Bytes(std::size_t(tracks[0].sized) * kFrameBytes, 0x21));
  if (!movie_first) return Cat({kFtyp, mdat, MovieBox(tracks, kFtyp.size() + 8), after});
  const std::size_t movie_size = MovieBox(tracks, 0).size();
  return Cat({kFtyp, MovieBox(tracks, kFtyp.size() + movie_size + 8), mdat, after});
}

inline Bytes File(const Movie& m = Movie(), bool movie_first = true, const Bytes& after = {}) {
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

inline Bytes Fragment(const Fragments& f, int sequence) {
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

inline Bytes SegmentIndex(const std::vector<Bytes>& fragments, int first) {
  Bytes references;
  for (const Bytes& fragment : fragments)
    references = Cat({references, Be(fragment.size(), 4), Be(kPerChunk * kFrame, 4), Be(0x90000000u, 4)});
  return Box("sidx", Cat({Be(0, 4), Be(1, 4), Be(kRate, 4), Be(std::uint64_t(first) * kPerChunk * kFrame, 4), Be(0, 4),
                          Be(0, 2), Be(fragments.size(), 2), references}));
}

inline Bytes FragmentedFile(const Fragments& f = Fragments()) {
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

inline decodekit::ContainerLength Measure(const Bytes& bytes) {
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

inline void ExpectMeasures(const std::vector<Expected>& cases) {
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.name);
    const decodekit::ContainerLength length = Measure(c.file);
    EXPECT_NEAR(length.held_seconds, c.held, 1e-6);
    EXPECT_NEAR(length.whole_seconds, c.whole, 1e-6);
    EXPECT_EQ(length.cut, c.cut);
  }
}

}  // namespace mp4trees
