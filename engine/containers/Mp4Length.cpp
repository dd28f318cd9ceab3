#include "engine/containers/Mp4Length.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/containers/Mp4Boxes.h"
#include "engine/containers/Mp4FlacFrames.h"
#include "engine/containers/Mp4Fragments.h"
#include "engine/containers/Mp4MediaShift.h"
#include "engine/containers/Mp4SampleSizes.h"
#include "engine/containers/Mp4TopLevel.h"
#include "engine/containers/Mp4Track.h"
#include "engine/audiodata/HeldAudio.h"

namespace decodekit {

namespace {

using namespace mp4;

// More tracks than any writer makes: a hostile movie box of empty ones is not held.
constexpr std::size_t kMostTracks = 64;
// A movie or fragment box larger than any writer makes is not read into memory.
constexpr std::uint64_t kMostBoxBytes = 256u << 20;
// Media data boxes whose bodies bound a chunk's samples: more than writers make of one movie.
constexpr std::size_t kMostMediaBoxes = 64;

struct Movie {
  std::uint64_t timescale = 0;
  std::uint64_t fragment_duration = 0;  // mehd, in the movie's timescale
  bool fragmented = false;
  bool measured = true;  // every sound track's boxes were read
  std::vector<Track> tracks;
};

Movie ReadMovie(const std::uint8_t* data, std::size_t size) {
  Movie movie;
  const Boxes boxes = EachBox(data, size, [&](const std::uint8_t* type, const std::uint8_t* body, std::size_t length) {
    if (Is(type, "mvhd")) {
      const std::size_t at = length > 0 && body[0] == 1 ? 20 : 12;
      if (length >= at + 4) movie.timescale = BigEndian(body + at, 4);
    } else if (Is(type, "mvex")) {
      movie.fragmented = true;
    } else if (Is(type, "trak")) {
      if (movie.tracks.size() == kMostTracks) return movie.measured = false;
      movie.tracks.push_back(ReadTrack(body, length));
      if (movie.tracks.back().sound && !movie.tracks.back().valid) movie.measured = false;
    }
    return movie.measured;
  });
  if (boxes == Boxes::kDamaged) movie.measured = false;
  // The defaults of the tracks' fragments, wherever the extends box stands among them.
  if (movie.fragmented) {
    EachBox(data, size, [&](const std::uint8_t* type, const std::uint8_t* body, std::size_t length) {
      if (Is(type, "mvex")) ReadMovieExtends(body, length, movie.tracks, movie.fragment_duration);
      return true;
    });
  }
  return movie;
}

// Boxes that writers put after the last fragment: one cut leaves every fragment known. Any
// other (a fragment's, or bytes that a hole shifted into the place of a box) may stand before
// fragments that are lost.
bool FollowsTheFragments(const std::uint8_t* type) {
  for (const char* name : {"mfra", "udta", "meta"})
    if (Is(type, name)) return true;
  return false;
}

// The fragments after each lost place, read on to: the stretch from the place to the box found
// after it is passed over, and with it the fragment the place lies in where what stood there
// was no box a writer gives (the box before it was itself damaged, or not whole). False where
// two overlap.
bool LostPlaceStretches(const TopLevel& top, Stretches& stretches) {
  for (const LostPlace& place : top.lost) {
    std::uint64_t from = place.at;
    if (!place.known_type && place.fragment_at >= 0) from = std::uint64_t(place.fragment_at);
    if (!stretches.empty() && from < stretches.back().second) return false;
    stretches.emplace_back(from, place.found);
  }
  return true;
}

// The stretches of both, in the order of the file, those that overlap joined.
Stretches Joined(Stretches a, const Stretches& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  Stretches joined;
  for (const auto& stretch : a) {
    if (!joined.empty() && stretch.first <= joined.back().second) {
      joined.back().second = std::max(joined.back().second, stretch.second);
    } else {
      joined.push_back(stretch);
    }
  }
  return joined;
}

// Fragments whose boxes inside are damaged (TallyFragment): each with its media data, passed
// over. Their time is that of the whole fragment of the sound track before them, or after
// them where none came before.
struct DamagedFragments {
  Stretches stretches;
  double ticks = 0;
  double from_ticks = -1;  // the sound held before the first
  int unmeasured = 0;      // before any whole one
  double neighbour = 0;    // the ticks of the last whole one

  bool empty() const { return stretches.empty(); }
  void Damaged(const TopBox& moof, double held_before) {
    stretches.emplace_back(moof.at, moof.at + moof.size);
    if (from_ticks < 0) from_ticks = held_before;
    if (neighbour > 0) {
      ticks += neighbour;
    } else {
      ++unmeasured;
    }
  }
  void Whole(double held_ticks) {
    if (held_ticks <= 0) return;
    neighbour = held_ticks;
    ticks += unmeasured * neighbour;
    unmeasured = 0;
  }
  // The media data box after a damaged fragment goes with it.
  void MediaData(const TopBox& mdat, std::uint64_t file_size) {
    if (!stretches.empty() && stretches.back().second == mdat.at)
      stretches.back().second = mdat.past_end ? file_size : mdat.at + mdat.size;
  }
};

// The first sound track's table, for a shift in the media data to be placed by.
struct SoundTable {
  std::vector<PlacedSample> samples;
  std::uint64_t timescale = 0;
  std::uint64_t skipped = 0;
};

ContainerLength Measure(const ByteSource& file, bool find_shift, SoundTable* table);

// A range of the one media data box written twice or missing: measured through the file put
// back in place, the damage told from the samples it touched.
ContainerLength MeasureShifted(const ByteSource& file, const MediaShift& shift) {
  const std::uint64_t size = file.Size();
  const std::uint64_t end = shift.body_end;
  // First only the boxes after the media data put back where its size says, for its tables.
  ResumedStream boxes_back;
  if (shift.bytes > 0) {
    boxes_back = WithStretchesLeftOut(size, {{end, end + std::uint64_t(shift.bytes)}});
  } else {
    // The media data's last bytes stand in for those missing.
    const std::uint64_t missing = std::uint64_t(-shift.bytes);
    if (end - shift.body_at < 2 * missing) return {};
    const std::uint64_t boxes_at = end - missing;
    boxes_back = {{0, boxes_at, {}}, {boxes_at - missing, boxes_at, {}}, {boxes_at, size, {}}};
  }
  SoundTable table;
  ContainerLength length = Measure(PiecedSource(file, boxes_back), false, &table);
  const MediaRepair repair = RepairMediaShift(file, shift, table.samples);
  if (!repair.stream.empty()) length = Measure(PiecedSource(file, repair.stream), false, nullptr);
  length.resumed = repair.stream.empty() ? boxes_back : repair.stream;
  length.shifted = true;
  const double held = std::max(0.0, length.held_seconds);
  double from = -1;
  double seconds = 0;
  if (repair.from_ticks >= 0 && table.timescale > 0) {
    from = std::max(0.0, repair.from_ticks - double(table.skipped)) / double(table.timescale);
    seconds = repair.ticks / double(table.timescale);
  } else if (repair.from_share >= 0) {
    from = repair.from_share * held;
    seconds = repair.share * held;
  } else {
    // Not placed: every sample after the range may be lost, from somewhere in the media data.
    seconds = held * double(std::llabs(shift.bytes)) / double(end - shift.body_at);
  }
  length.missing_from_seconds = from;
  (repair.written_twice ? length.twice_passed_seconds : length.damaged_seconds) = seconds;
  return length;
}

}  // namespace

bool IsMp4File(const std::uint8_t* data, std::size_t size) {
  return size >= 8 && Is(data + 4, "ftyp");
}

ContainerLength MeasureMp4(const std::uint8_t* data, std::size_t size) {
  return MeasureMp4(MemorySource(data, size));
}

ContainerLength MeasureMp4(const ByteSource& file) { return Measure(file, true, nullptr); }

namespace {

ContainerLength Measure(const ByteSource& file, bool find_shift, SoundTable* table) {
  ContainerLength length;
  const std::vector<std::uint8_t> head = file.ReadBytes(0, 8);
  if (!IsMp4File(head.data(), head.size())) return length;
  const std::uint64_t size = file.Size();
  TopBox moov_box;
  bool moov = false;
  bool fragments = false;
  std::uint64_t media_at = 0;  // where the first fragment or media data begins
  std::uint8_t last[4] = {0, 0, 0, 0};
  TopBox mdat_box;
  int media_boxes = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> media_bodies;  // those whole in the file
  const TopLevel top = WalkTopLevel(file, [&](const TopBox& box) {
    if (Is(box.type, "mdat") && media_boxes++ == 0) mdat_box = box;
    if (Is(box.type, "mdat") && !box.past_end && media_bodies.size() < kMostMediaBoxes)
      media_bodies.emplace_back(box.at + box.header, box.at + box.size);
    if (Is(box.type, "moov") && !moov) {
      moov_box = box;
      moov = true;
    }
    if ((Is(box.type, "moof") || Is(box.type, "mdat")) && media_at == 0) media_at = box.at;
    fragments |= Is(box.type, "moof");
    std::memcpy(last, box.type, 4);
    return true;
  });
  length.cut = top.cut;
  // One media data box, the boxes after it shifted: a range in it written twice or missing.
  if (find_shift && media_boxes == 1) {
    const MediaShift shift = FindMediaShift(file, mdat_box);
    if (shift.bytes != 0) return MeasureShifted(file, shift);
  }
  if (!moov) return length;
  // The movie's tables are read whole, as far as the file holds them.
  const std::uint64_t moov_body = std::min(moov_box.size, size - moov_box.at) - moov_box.header;
  if (moov_body > kMostBoxBytes) return length;
  const std::vector<std::uint8_t> movie_bytes =
      file.ReadBytes(moov_box.at + moov_box.header, std::size_t(moov_body));
  Movie movie = ReadMovie(movie_bytes.data(), movie_bytes.size());
  if (!movie.measured) return length;
  // A size that runs its sample past its chunk is damaged: measured, and handed on, put right.
  if (find_shift && media_boxes <= int(kMostMediaBoxes)) {
    const std::vector<SizeRepair> repairs =
        DamagedSizes(movie.tracks, movie_bytes.data(), moov_box.at + moov_box.header, media_bodies);
    const ResumedStream repaired = WithSizesRepaired(size, repairs);
    if (!repaired.empty()) {
      ContainerLength put_right = Measure(PiecedSource(file, repaired), false, table);
      if (put_right.resumed.empty()) {
        put_right.resumed = repaired;
        return put_right;
      }
    }
  }
  movie.fragmented |= fragments;
  for (Track& track : movie.tracks) {
    TallyTable(track, size);
    CheckTableFlacFrames(track, file);
  }
  const auto sound = std::find_if(movie.tracks.begin(), movie.tracks.end(), [](const Track& t) { return t.sound; });
  if (table && sound != movie.tracks.end()) sound->keep_places = true;
  std::vector<double> table_held;
  for (const Track& track : movie.tracks) table_held.push_back(track.samples.held_ticks);
  // The segment indexes of the sound tracks: one for them all gives their whole length.
  std::vector<std::pair<std::uint32_t, double>> indexes;
  DamagedFragments damaged;
  if (movie.fragmented) {
    WalkTopLevel(file, [&](const TopBox& box) {
      const bool moof = Is(box.type, "moof");
      if (Is(box.type, "mdat")) damaged.MediaData(box, size);
      const std::uint64_t body_size = box.size - box.header;
      if (box.past_end || (!moof && !Is(box.type, "sidx")) || body_size > kMostBoxBytes)
        return true;
      const std::vector<std::uint8_t> body =
          file.ReadBytes(box.at + box.header, std::size_t(body_size));
      if (moof) {
        const double held_before = sound != movie.tracks.end() ? sound->samples.held_ticks : 0;
        if (TallyFragment(body.data(), body.size(), box.at, file, movie.tracks)) {
          if (sound != movie.tracks.end()) damaged.Whole(sound->samples.held_ticks - held_before);
        } else if (moov && box.at > moov_box.at) {
          damaged.Damaged(box, held_before);
        }
      } else if (indexes.size() < 2 * kMostTracks) {
        std::uint32_t id = 0;
        double seconds = 0;
        if (ReadSegmentIndex(body.data(), body.size(), id, seconds))
          indexes.emplace_back(id, seconds);
      }
      return true;
    });
    // Past damage, fragments that carry their decode times hold what lies from the first's to
    // the last's end, whatever was lost or written twice between them (of each song joined).
    // A whole file is held at its samples: a recorder's pause leaves a gap in the times that
    // holds no sound.
    for (std::size_t i = 0; top.resynchronised && i < movie.tracks.size(); ++i) {
      Track& track = movie.tracks[i];
      if (track.span.count > 0 && track.span.timed)
        track.samples.held_ticks = table_held[i] + track.span.Ticks();
    }
    // A damaged fragment's sound is held, and lost: the decoder is handed the file without it.
    if (!top.resynchronised && sound != movie.tracks.end())
      sound->samples.held_ticks += damaged.ticks;
  }
  if (table && sound != movie.tracks.end()) {
    std::vector<PlacedSample> samples = SamplesOfTable(*sound);
    if (samples.empty()) {
      samples = std::move(sound->places);
      std::stable_sort(samples.begin(), samples.end(),
                       [](const PlacedSample& a, const PlacedSample& b) { return a.offset < b.offset; });
    }
    *table = {std::move(samples), sound->timescale, sound->skipped};
  }
  double held = -1;
  double whole = -1;
  bool every_whole_known = true;
  bool past_end = false;
  bool fragments_missing = false;
  for (const Track& track : movie.tracks) {
    if (!track.sound) continue;
    const SampleTally& samples = track.samples;
    // The platform's decoders trim up to most of the last frame (more than a tenth of a
    // second at the lowest AAC rates): it is not counted. A FLAC frame codes its own samples
    // and no more, and comes whole, the last too: a frame dropped is missed by all of its own.
    const double trimmed_held = track.flac ? 0 : samples.last_held;
    const double trimmed = track.flac ? 0 : samples.last;
    const double track_held = TrackSeconds(track, samples.held_ticks - trimmed_held, movie.timescale);
    double track_whole = TrackSeconds(track, samples.ticks - trimmed, movie.timescale);
    if (track_held < 0 || track_whole < 0) return length;
    if (track.flac_frames.failing() >= 0) {
      const double at = TrackSeconds(track, track.flac_frames.failing(), movie.timescale);
      if (length.missing_from_seconds < 0 || at < length.missing_from_seconds) {
        length.missing_from_seconds = at;
        length.dropped_seconds.clear();
        for (const auto& [ticks, duration] : track.flac_frames.failed()) {
          const double from = TrackSeconds(track, ticks, movie.timescale);
          const double to = TrackSeconds(track, ticks + duration, movie.timescale);
          length.dropped_seconds.emplace_back(from, to - from);
        }
      }
    }
    past_end |= samples.past_end;
    if (movie.fragmented) {
      // What the fragments present hold is the whole only where none after them can be lost.
      double declared = -1;
      if (movie.fragment_duration > 0 && movie.timescale > 0)
        declared = double(movie.fragment_duration) / double(movie.timescale);
      const auto count = std::count_if(indexes.begin(), indexes.end(), [&](const auto& index) { return index.first == track.id; });
      for (const auto& [id, seconds] : indexes)
        if (id == track.id && count == 1) declared = std::max(declared, seconds);
      const double present = TrackSeconds(track, samples.ticks, movie.timescale);
      if (declared > present + 1e-3) {
        track_whole = declared;
        // Every box followed, yet the fragments play shorter than the file says: it ends
        // between two of them.
        fragments_missing |= !top.resynchronised && damaged.empty() &&
                             declared > present + kUntoldLossSeconds;
      } else if (samples.past_end || !FollowsTheFragments(last)) {
        every_whole_known = false;
      }
    }
    held = held < 0 ? track_held : std::min(held, track_held);
    whole = whole < 0 ? track_whole : std::min(whole, track_whole);
  }
  length.cut |= past_end || fragments_missing;
  length.held_seconds = held;
  const bool movie_before_damage = !top.lost.empty() && top.lost.front().at > moov_box.at;
  Stretches passed_over;
  if (movie.fragmented && movie_before_damage && !top.places_overflowed &&
      !LostPlaceStretches(top, passed_over))
    passed_over.clear();
  if (movie.fragmented && (!passed_over.empty() || !damaged.empty()))
    length.resumed = Mp4WithStretchesFree(size, Joined(passed_over, damaged.stretches));
  // Damaged fragments passed over: told however little they held, from the first.
  if (!damaged.empty() && sound != movie.tracks.end() && sound->timescale > 0) {
    length.shifted = true;
    length.damaged_seconds = damaged.ticks / double(sound->timescale);
    const double from = TrackSeconds(*sound, damaged.from_ticks, movie.timescale);
    if (from >= 0 && (length.missing_from_seconds < 0 || from < length.missing_from_seconds))
      length.missing_from_seconds = from;
  }
  // Told only of a cut: an undamaged file's tables are its held measure.
  if (length.cut && every_whole_known) length.whole_seconds = whole;
  // Fragments that name no length, zeros where the rest should be: the file was made at its
  // full size, and at the rate of what lies before them those bytes give the whole.
  const std::uint64_t zeros_at = size - top.unfinished_zeros;
  if (length.cut && !every_whole_known && top.unfinished_zeros > 0 && held > 0 &&
      zeros_at > media_at) {
    length.whole_seconds = held * double(size - media_at) / double(zeros_at - media_at);
    length.estimated = true;
  }
  return length;
}

}  // namespace

}  // namespace decodekit
