/*
 * Decides whether the fields of a project record agree with each other and stay within bounds.
 * CurrentRecordWithinLimits and OldRecordWithinLimits are the two whole-record checks: each tests
 * the audio header, proves that the parallel arrays cover their counts, builds the beats through
 * RecordBeats and judges them, the notes and the spectrogram. No state is kept between calls.
 * SpreadBeatsAtOneTime and CountBeatsInOrder change what they are given; the first has to run
 * before a record's check if its beats may share a time, since BeatTimesIncrease refuses equal
 * times.
 */
#include "formats/project/ProjectFileLimits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/audiodata/DecodeLimits.h"
#include "formats/project/QuietFieldWalk.h"
#include "model/beats/BeatNumbering.h"
#include "model/tables/PianoKeys.h"

namespace project_limits {

namespace {

constexpr double kInt32Limit = 2147483647.0;
constexpr double kDefaultBeatSpacing = 0.5;  // CompleteBeatList's spacing for short lists

template <typename T>
bool AtLeast(const std::vector<T>& values, size_t count) {
  return values.size() >= count;
}

bool TimeSignatureTopSound(int32_t top) {
  return top == Beat::kUnchanged || (top >= 1 && top <= kMaxBeatsPerMeasure);
}

// The note values a beat can have: whole, half, quarter and so on down to 64ths.
bool TimeSignatureBottomSound(int32_t bottom) {
  if (bottom == Beat::kUnchanged) return true;
  // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4 and is
  // refused. Zero would pass that test, hence the lower bound.
  return bottom >= 1 && bottom <= kMaxTimeSignatureBottom && (bottom & (bottom - 1)) == 0;
}

bool TempoSound(int32_t tempo) {
  return tempo == Beat::kUnchanged || (tempo >= 1 && tempo <= kMaxTempo);
}

bool KeySignatureSound(int32_t key) {
  return key == Beat::kKeyUnchanged || (key >= -kMaxKeyFifths && key <= kMaxKeyFifths);
}

template <typename T>
bool EmptyOrAtLeast(const std::vector<T>& values, size_t count) {
  return values.empty() || values.size() >= count;
}

// Beats CompleteBeatList appends after the last beat, estimated from the spacing it uses.
double BeatsToAppend(const std::vector<Beat>& beats, int32_t meter, double start_time,
                     double stop_time) {
  double last = start_time;
  double spacing = kDefaultBeatSpacing;
  if (!beats.empty()) last = beats.back().time;
  if (beats.size() >= 2) spacing = beats.back().time - beats[beats.size() - 2].time;
  const double span = std::max(0.0, stop_time - last);
  // With the last beat at 10 s, a spacing of 0.5 s, a stop at 70 s and meter 4 this gives 120 + 4
  // + 2 = 126. The spacing is above zero only because BeatsCompletable has checked the order of
  // the times first.
  return span / spacing + meter + 2;
}

bool SpectrogramMatchesBytes(const PvxdRecord& r) {
  // A record without spectrogram bytes passes, whatever its axes say.
  if (r.spectrogram_bytes.empty()) return true;
  int64_t bins = 0, frames = 0;
  if (!SpectrogramShape(r.spectrogram_start, r.spectrogram_stop, r.spectrogram_time_step,
                        r.bins_per_key, bins, frames)) {
    return false;
  }
  return bins * frames == int64_t(r.spectrogram_bytes.size());
}

bool AllFinite(const std::vector<double>& values, size_t count) {
  // Only the first count values matter; the min keeps the end iterator inside a shorter array.
  const auto end = values.begin() + std::ptrdiff_t(std::min(count, values.size()));
  return std::all_of(values.begin(), end, [](double v) { return std::isfinite(v); });
}

// The keys count the notes; values past them are ignored. Times that are not numbers would
// reach the grid arithmetic of the note store. A project without notes holds none of these
// arrays: times without keys are notes whose keys are lost, not an empty score.
bool NoteArraysBacked(const PvxdRecord& r, bool with_stops) {
  const size_t n = r.note_keys.size();
  if (n == 0 && (!r.note_start_times.empty() || (with_stops && !r.note_stop_times.empty()))) {
    return false;
  }
  // Old records pass with_stops as false, so their stop times are neither required nor looked at.
  // The sizes are proved before the values are tested.
  const auto backs = [n](const auto& values) { return AtLeast(values, n); };
  return backs(r.note_start_times) && (!with_stops || backs(r.note_stop_times)) &&
         backs(r.note_probabilities) && backs(r.note_volumes) &&
         backs(r.note_is_candidate) && AllFinite(r.note_start_times, n) &&
         (!with_stops || AllFinite(r.note_stop_times, n));
}

bool TripletGroupsSound(const PvxdRecord& r) {
  return std::all_of(r.triplet_groups.begin(), r.triplet_groups.end(),
                     [](const PvxdTripletGroup& g) {
                       return std::isfinite(g.start_time) && std::isfinite(g.stop_time);
                     });
}

bool BeatArraysBacked(const PvxdRecord& r, size_t beat_count) {
  // RecordBeats indexes all five arrays up to beat_count, so it relies on this check to stay in
  // bounds.
  return AtLeast(r.beat_numbers, beat_count) && AtLeast(r.beat_time_signature_tops, beat_count) &&
         AtLeast(r.beat_time_signature_bottoms, beat_count) && AtLeast(r.beat_tempos, beat_count) &&
         AtLeast(r.beat_keys, beat_count);
}

}  // namespace

bool AudioHeaderSound(const PvxdRecord& r) {
  return r.channel_count >= 1 && r.channel_count <= kMaxChannels &&
         r.sample_rate >= kLowestSampleRate && r.sample_rate <= kHighestSampleRate &&
         r.frame_count >= 0 &&
         ResampledAudioFits(r.frame_count, r.channel_count, r.sample_rate) &&
         std::isfinite(r.start_time) && std::isfinite(r.stop_time) &&
         RangeInOrder(r.start_time, r.stop_time) &&
         RangeOverTheAudio(r.start_time, r.stop_time, r.frame_count, r.sample_rate);
}

bool ResampledAudioFits(int64_t frames, int32_t channels, int32_t sample_rate) {
  if (sample_rate < 1) return false;
  // Reckoned in double so that a large frame count cannot overflow. For example, 480000 frames at
  // 48000 Hz in 2 channels become 882000 samples.
  const double samples = double(frames) * 44100.0 / sample_rate * channels;
  return samples <= double(decodekit::kMaxDecodedSamples);
}

bool SpectrogramShape(double start, double stop, double time_step, double bins_per_key,
                      int64_t& bins, int64_t& frames) {
  const double steps = (stop - start) / time_step;
  // The half rounds to the nearest whole bin: 3 bins per key give 264.5, hence 264.
  const double bin_value = 88.0 * bins_per_key + 0.5;
  // A zero time step makes the quotient infinite or not a number, and is refused here.
  if (!std::isfinite(steps) || !std::isfinite(bin_value)) return false;
  // These bounds have to precede the casts below, as converting a double that the integer type
  // cannot hold is undefined. On refusal bins and frames keep their old values.
  if (steps >= kInt32Limit || bin_value >= kInt32Limit || bin_value < 1.0) return false;
  // Anything under one whole step still counts as one frame.
  frames = steps >= 1.0 ? int64_t(steps) : 1;
  bins = int64_t(bin_value);
  return true;
}

bool BeatValuesSound(const std::vector<Beat>& beats) {
  return std::all_of(beats.begin(), beats.end(), [](const Beat& beat) {
    return std::isfinite(beat.time) && TimeSignatureTopSound(beat.time_signature_top) &&
           TimeSignatureBottomSound(beat.time_signature_bottom) && TempoSound(beat.tempo) &&
           KeySignatureSound(beat.key_signature);
  });
}

bool BeatTimesIncrease(const std::vector<Beat>& beats) {
  for (size_t i = 1; i < beats.size(); ++i) {
    // Written as a negated "greater" so that a time that is not a number is refused along with
    // equal and falling ones.
    if (!(beats[i].time > beats[i - 1].time)) return false;
  }
  return true;
}

namespace {

// A time as the program's threads read it: they take subnormal numbers as zero
// (SubnormalFlush.h), so a spread compares and steps as they do, on whichever thread it runs.
template <typename T>
T AsFlushed(T time) {
  // For floating types min() is the smallest positive normal number, not the most negative one. A
  // value that is not a number fails the comparison and comes back as it was.
  return std::fabs(time) < std::numeric_limits<T>::min() ? T(0) : time;
}

// The next time after `time` (zero or normal) that the type holds, at least the smallest
// normal number after it: a closer one is subnormal or a subnormal step away, and those
// threads read either as zero.
template <typename T>
T NextTime(T time) {
  const T next = std::nextafter(time, std::numeric_limits<T>::infinity());
  // After 1.0 the neighbouring value wins, since adding min() rounds away; after 0 min() wins,
  // since the neighbour is subnormal. From -1.5 times min() the sum is -0.5 times min(), itself
  // subnormal, so the result is 0.
  return AsFlushed(std::max(next, time + std::numeric_limits<T>::min()));
}

template <typename T>
void SpreadTimes(std::vector<T>& times) {
  if (times.empty()) return;
  // Kept apart from times[i - 1], which may already have been moved. Three beats at 1.0 become 1.0
  // and the next two values the type holds: the third still equals its stored predecessor but lies
  // behind the moved one. With 2.0 then 1.0 the second is below its stored predecessor and stays.
  T stored_before = AsFlushed(times[0]);
  for (size_t i = 1; i < times.size(); ++i) {
    const T stored = AsFlushed(times[i]);
    const T before = AsFlushed(times[i - 1]);
    // A time at the one stored before it, or one the spreading has reached; a time stored
    // before the one before it is damage, not a shift, and stays.
    if (stored >= stored_before && stored <= before) times[i] = NextTime(before);
    stored_before = stored;
  }
}

}  // namespace

void SpreadBeatsAtOneTime(PvxdRecord& record) {
  // Each array is spread in its own type, because a step that separates two doubles can vanish in
  // a float.
  SpreadTimes(record.beat_times);
  SpreadTimes(record.beat_times_float);
}

bool BeatsCompletable(const std::vector<Beat>& beats, int32_t meter, double start_time,
                      double stop_time) {
  if (meter < 3 || meter > kMaxBeatsPerMeasure) return false;
  if (!std::isfinite(start_time) || !std::isfinite(stop_time)) return false;
  // Has to come before BeatsToAppend, which divides by the last spacing.
  if (!BeatValuesSound(beats) || !BeatTimesIncrease(beats)) return false;
  for (const Beat& beat : beats) {
    if (beat.number < 1 || beat.number > meter) return false;
  }
  // Summed in double: a minute spacing can give an enormous or infinite estimate, which is then
  // refused instead of overflowing an integer.
  const double total = double(beats.size()) + BeatsToAppend(beats, meter, start_time, stop_time);
  return std::isfinite(total) && total <= double(kMaxBeats);
}

bool BeatsNearTheAudio(const std::vector<Beat>& beats, double start_time, double stop_time) {
  // Without two beats there is no spacing to measure by, so the list passes.
  if (beats.size() < 2) return true;
  std::vector<double> spacings;
  spacings.reserve(beats.size() - 1);
  int32_t meter = 1;
  for (size_t i = 0; i < beats.size(); ++i) {
    meter = std::max(meter, beats[i].number);
    if (i > 0) spacings.push_back(std::fabs(beats[i].time - beats[i - 1].time));
  }
  // The median: a few far-off beats cannot stretch the measure they are measured by.
  const auto middle = spacings.begin() + std::ptrdiff_t(spacings.size() / 2);
  // Only the middle element needs its sorted place; for an even number of spacings it is the upper
  // of the two middle ones.
  std::nth_element(spacings.begin(), middle, spacings.end());
  const bool reaches_in = std::any_of(beats.begin(), beats.end(), [&](const Beat& beat) {
    return beat.time >= start_time && beat.time <= stop_time;
  });
  // A median spacing of 0.5 s and meter 4 give 4 s. The reach is then 10 s if some beat lies in
  // the range and 4 s if none does; at 2 s spacing it is 16 s either way.
  const double measure = 2.0 * *middle * meter;
  const double reach = reaches_in ? std::max(measure, kBeatsBeyondTheRange) : measure;
  return std::all_of(beats.begin(), beats.end(), [&](const Beat& beat) {
    return beat.time >= start_time - reach && beat.time <= stop_time + reach;
  });
}

bool BeatsStorable(const std::vector<Beat>& beats, double start_time, double stop_time) {
  return int64_t(beats.size()) <= kMaxBeats && BeatValuesSound(beats) && BeatTimesIncrease(beats) &&
         BeatsCountInMeasures(beats, kMaxBeatsPerMeasure) &&
         BeatsNearTheAudio(beats, start_time, stop_time);
}

void CountBeatsInOrder(std::vector<Beat>& beats, int32_t meter) {
  for (size_t i = 1; i < beats.size(); ++i) {
    // Takes the number already corrected, so one change carries on to the beats after it. In meter
    // 4, 1 2 4 1 becomes 1 2 3 1, and in 1 2 3 4 3 the last becomes 1. The first beat keeps its
    // number.
    const int32_t next = beats[i - 1].number + 1;
    if (beats[i].number == 1 || beats[i].number == next) continue;
    beats[i].number = next > meter ? 1 : next;
  }
}

// A time that is not a number passes this comparison; RangeOverTheAudio is what refuses it.
bool RangeInOrder(double start_time, double stop_time) { return !(stop_time < start_time); }

bool RangeOverTheAudio(double start_time, double stop_time, int64_t frame_count, int32_t sample_rate) {
  if (sample_rate < 1) return false;
  // Only lengths are compared, not positions: 30 s of audio allow a range of up to 40 s, wherever
  // it starts.
  const double audio_seconds = double(frame_count) / sample_rate;
  return std::isfinite(start_time) && std::isfinite(stop_time) &&
         stop_time - start_time <= audio_seconds + kMaxRangeBeyondAudio;
}

int32_t ClampMeasureDisplayOffset(int32_t offset) {
  return std::clamp(offset, kMinMeasureDisplayOffset, kMaxMeasureDisplayOffset);
}

bool StreamDeclaresRecordShape(const PvxdRecord& r) {
  const TaggedBytes& b = r.audio_bytes;
  constexpr size_t kPageHeader = 27;  // then one byte per segment, then the first packet
  if (b.size() < kPageHeader || std::memcmp(b.data(), "OggS", 4) != 0) return false;
  // Byte 26 holds the number of segments. With one segment the packet starts at 28, the channels
  // stand at 39 and the rate at 40 to 43, so the stream needs at least 44 bytes.
  const size_t packet = kPageHeader + b[26];
  // 1, "vorbis", the version (4 bytes), the channels (1), the rate (4, little-endian)
  if (b.size() < packet + 16 || std::memcmp(&b[packet], "\x01vorbis", 7) != 0) return false;
  const uint32_t rate = uint32_t(b[packet + 12]) | uint32_t(b[packet + 13]) << 8 |
                        uint32_t(b[packet + 14]) << 16 | uint32_t(b[packet + 15]) << 24;
  // The rates are compared as 64-bit values, so a declared rate above the int32 range cannot wrap
  // into a match.
  return int32_t(b[packet + 11]) == r.channel_count && int64_t(rate) == int64_t(r.sample_rate);
}

bool StreamHasTag(const TaggedBytes& data, uint16_t tag) {
  bool found = false;
  QuietFieldWalk walk(data);
  walk.Run([&](const TaggedFieldView& field) {
    // Keeps an earlier match while the walk goes on over later fields.
    found = found || field.tag == tag;
    return QuietFieldWalk::Skip(field);
  });
  return found;
}

std::vector<Beat> RecordBeats(const PvxdRecord& r, bool use_double_times) {
  const bool doubles = use_double_times && !r.beat_times.empty();
  const size_t count = doubles ? r.beat_times.size() : r.beat_times_float.size();
  std::vector<Beat> beats;
  // Short arrays give an empty list, just as a record without beats does; callers that must tell
  // the two apart check BeatArraysBacked first.
  if (!BeatArraysBacked(r, count)) return beats;
  beats.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const double time = doubles ? r.beat_times[i] : double(r.beat_times_float[i]);
    beats.emplace_back(r.beat_numbers[i], time, r.beat_time_signature_tops[i],
                       r.beat_time_signature_bottoms[i], r.beat_tempos[i], r.beat_keys[i]);
  }
  return beats;
}

bool CurrentRecordWithinLimits(const PvxdRecord& r) {
  return AudioHeaderSound(r) && EditedPartsWithinLimits(r) && SpectrogramMatchesBytes(r);
}

bool EditedPartsWithinLimits(const PvxdRecord& r) {
  // The same choice between the two time arrays as RecordBeats makes with true, so the count
  // checked is the count it reads.
  const size_t beat_count = r.beat_times.empty() ? r.beat_times_float.size() : r.beat_times.size();
  if (!BeatArraysBacked(r, beat_count)) return false;
  // Tested before RecordBeats so that an oversized list is not copied first.
  if (int64_t(beat_count) > kMaxBeats) return false;
  if (!BeatsStorable(RecordBeats(r, true), r.start_time, r.stop_time)) return false;
  if (!r.triplet_groups.empty() && beat_count == 0) return false;
  if (!TripletGroupsSound(r)) return false;
  if (r.smallest_notes_per_quarter > kMaxSmallestNotesPerQuarter) return false;
  const size_t n = r.note_keys.size();
  // Groups and locks may be absent altogether, but once present they must cover every note.
  if (!NoteArraysBacked(r, true) || !EmptyOrAtLeast(r.note_groups, n) ||
      !EmptyOrAtLeast(r.note_locked, n)) {
    return false;
  }
  return std::all_of(r.note_keys.begin(), r.note_keys.end(),
                     [](int16_t key) { return key >= 0 && key < kKeyCount; });
}

bool OldRecordWithinLimits(const PvxdRecord& r) {
  if (!AudioHeaderSound(r)) return false;
  // The header check has already bounded the channels, and the product is taken in 64 bits.
  if (int64_t(r.planar_samples.size()) < int64_t(r.channel_count) * r.frame_count) return false;
  const size_t beat_count = r.beat_times_float.size();
  if (!BeatArraysBacked(r, beat_count)) return false;
  const std::vector<Beat> beats = RecordBeats(r, false);
  // Starts at the least meter BeatsCompletable takes. A beat number above kMaxBeatsPerMeasure
  // raises the meter with it, and the list is then refused.
  int32_t meter = 3;
  for (const Beat& beat : beats) meter = std::max(meter, beat.number);
  if (!BeatsCompletable(beats, meter, r.start_time, r.stop_time)) return false;
  if (!BeatsNearTheAudio(beats, r.start_time, r.stop_time)) return false;
  return NoteArraysBacked(r, false) && SpectrogramMatchesBytes(r);
}

}  // namespace project_limits
