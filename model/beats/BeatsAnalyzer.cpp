/*
 * Derives the measure model from the job's flat beat list and answers questions about single beats
 * from it. UpdateMeasures walks the list once, carrying tempo, signature and key forward, and
 * fills tables indexed by beat or by measure. The lookups turn a Beat pointer into an index and
 * read those tables, so they need a pointer into the current list and an UpdateMeasures since its
 * last structural change. Tempos in BPM are instead measured from the beat times.
 */
#include "model/beats/BeatsAnalyzer.h"

#include <algorithm>

#include "model/job/TranscriptionJob.h"

namespace {
// A beat lasts 4 / bottom quarter notes. Project files can hold a first beat without a
// bottom; such a list counts in quarter notes rather than dividing by zero.
double QuartersPerBeat(int32_t bottom) { return bottom > 0 ? 4.0 / bottom : 1.0; }

// The bottom a top takes where none is in force: the one detection and an early project file
// give the first beat. A list opened without one (an older file without beats, say) gets its
// top from the measure panel alone, and without this bottom the scores would say 3/0 and 3/1.
constexpr int32_t kBottomOfATopAlone = 4;
}  // namespace

BeatsAnalyzer::BeatsAnalyzer(TranscriptionJob* job) : job_(job) {}

std::vector<Beat>& BeatsAnalyzer::Beats() const { return job_->beats; }

// Also rewrites the beats themselves, clearing values that repeat the one in force, and marks the
// job changed on each call.
void BeatsAnalyzer::UpdateMeasures() {
  measures_.clear();
  measure_starts_.clear();
  measure_time_signatures_.clear();
  measure_key_signatures_.clear();
  beat_measures_.clear();
  beat_tempos_.clear();
  beat_quarter_positions_.clear();
  std::vector<Beat>& beats = Beats();
  beat_measures_.reserve(beats.size());
  beat_tempos_.reserve(beats.size());
  beat_quarter_positions_.reserve(beats.size());

  int32_t tempo = 0, top = 0, bottom = 0, key = Beat::kKeyUnchanged;
  int32_t measure = -1;
  double position = 0.0;
  for (size_t i = 0; i < beats.size(); ++i) {
    Beat& beat = beats[i];
    const bool last = i + 1 == beats.size();
    // A value equal to the one in force is no change.
    if (beat.tempo == tempo) beat.tempo = Beat::kUnchanged;
    if (beat.time_signature_top == top) beat.time_signature_top = Beat::kUnchanged;
    if (beat.time_signature_bottom == bottom) beat.time_signature_bottom = Beat::kUnchanged;
    if (beat.key_signature == key) beat.key_signature = Beat::kKeyUnchanged;
    if (beat.tempo != Beat::kUnchanged) tempo = beat.tempo;
    if (beat.time_signature_top != Beat::kUnchanged) top = beat.time_signature_top;
    if (beat.time_signature_bottom != Beat::kUnchanged) bottom = beat.time_signature_bottom;
    // The default is stored in the beat as well as carried forward, so it persists in the list.
    if (top != Beat::kUnchanged && bottom == Beat::kUnchanged) {
      beat.time_signature_bottom = bottom = kBottomOfATopAlone;
    }
    if (beat.key_signature != Beat::kKeyUnchanged) key = beat.key_signature;

    if (beat.number == 1) {
      ++measure;
      // A closing downbeat opens no measure but still gets entries in the three tables below. Two
      // 4/4 measures with their closing beat give 2 measures and 3 starts: 0, 4 and 8.
      if (!last) measures_.emplace_back();
      measure_starts_.push_back(position);
      measure_time_signatures_.emplace_back(top, bottom);
      measure_key_signatures_.push_back(key);
    }
    // These pointers dangle as soon as the beat vector reallocates. Beats before the first
    // downbeat join no measure and keep measure index -1.
    if (!last && !measures_.empty()) measures_.back().push_back(&beat);
    beat_tempos_.push_back(tempo);
    beat_measures_.push_back(measure);
    beat_quarter_positions_.push_back(position);
    // Positions count quarter notes, not beats: with bottom 8 each beat adds 0.5, so a 6/8 measure
    // spans 3.
    position += QuartersPerBeat(bottom);
  }
  job_->note_data.UpdateBeatGrid();
  job_->SetHasUnsavedChanges(true, true);
}

size_t BeatsAnalyzer::BeatIndex(const Beat* beat) const {
  // Plain pointer subtraction: a pointer to a copy of a beat gives a meaningless index.
  return size_t(beat - Beats().data());
}

Beat* BeatsAnalyzer::NextBeat(const Beat* beat) const {
  const size_t i = BeatIndex(beat);
  return i + 1 < Beats().size() ? &Beats()[i + 1] : nullptr;
}

Beat* BeatsAnalyzer::PreviousBeat(const Beat* beat) const {
  const size_t i = BeatIndex(beat);
  return i > 0 ? &Beats()[i - 1] : nullptr;
}

double BeatsAnalyzer::NextBeatTime(const Beat* beat) const {
  const Beat* next = NextBeat(beat);
  // The last beat has no successor and is treated as lasting 0.1 seconds.
  return next ? next->time : beat->time + 0.1;
}

int32_t BeatsAnalyzer::MeasureIndexOfBeat(const Beat* beat) const {
  return beat_measures_[BeatIndex(beat)];
}

size_t BeatsAnalyzer::MeasureEntryOfBeat(const Beat* beat) const {
  // Raises -1 to 0, so beats before the first downbeat read the first measure's signature and key.
  return size_t(std::max(MeasureIndexOfBeat(beat), 0));
}

int32_t BeatsAnalyzer::KeySignatureOfBeat(const Beat* beat) const {
  // Without a downbeat there are no measure entries to index.
  if (measure_key_signatures_.empty()) return Beat::kKeyUnchanged;
  return measure_key_signatures_[MeasureEntryOfBeat(beat)];
}

std::pair<int32_t, int32_t> BeatsAnalyzer::TimeSignatureOfBeat(const Beat* beat) const {
  if (measure_time_signatures_.empty()) return {Beat::kUnchanged, Beat::kUnchanged};
  return measure_time_signatures_[MeasureEntryOfBeat(beat)];
}

int32_t BeatsAnalyzer::TempoOfBeat(const Beat* beat) const { return beat_tempos_[BeatIndex(beat)]; }

double BeatsAnalyzer::QuarterPositionOfBeat(const Beat* beat) const {
  return beat_quarter_positions_[BeatIndex(beat)];
}

double BeatsAnalyzer::IntervalBpm(size_t from, size_t to) const {
  const std::vector<Beat>& beats = Beats();
  const double seconds = beats[to].time - beats[from].time;
  if (!(seconds > 0.0)) return 0.0;  // beats at one time have no tempo
  const int32_t bottom = TimeSignatureOfBeat(&beats[from]).second;
  // Counts the span as one beat, so the two indices must be neighbours. Beats 0.5 seconds apart
  // give 120 with bottom 4 and 60 with bottom 8.
  return QuartersPerBeat(bottom) * 60.0 / seconds;
}

double BeatsAnalyzer::BeatBpm(const Beat* beat) const {
  const size_t i = BeatIndex(beat);
  if (i + 1 < Beats().size()) return IntervalBpm(i, i + 1);
  if (i == 0) return 0.0;
  // No interval follows the last beat, so it takes the one before.
  return IntervalBpm(i - 1, i);
}

double BeatsAnalyzer::AverageBpm(const Beat* beat) const {
  const size_t i = BeatIndex(beat);
  double sum = 0.0;
  int count = 0;
  if (i > 0) {
    sum += IntervalBpm(i - 1, i);
    ++count;
  }
  // Up to four intervals count: one before the beat and three after, or four after for the first
  // beat.
  for (size_t j = i + 1; j < Beats().size() && count < 4; ++j) {
    sum += IntervalBpm(j - 1, j);
    ++count;
  }
  // This is the mean of the tempos, not of the durations: quarter beats spaced 0.5 and 1.0 seconds
  // give (120 + 60) / 2 = 90.
  return count > 0 ? sum / count : 0.0;
}

std::string BeatsAnalyzer::KeySignatureName(int fifths) const {
  const std::string& flat = accidental_symbols_.flat;
  const std::string& sharp = accidental_symbols_.sharp;
  switch (fifths) {
    case 0: return "C";
    case 1: return "G";
    case 2: return "D";
    case 3: return "A";
    case 4: return "E";
    case 5: return "B";
    case 6: return "F" + sharp;
    case 7: return "C" + sharp;
    case -1: return "F";
    case -2: return "B" + flat;
    case -3: return "E" + flat;
    case -4: return "A" + flat;
    case -5: return "D" + flat;
    case -6: return "G" + flat;
    case -7: return "C" + flat;
    // Anything outside -7..7, the "unchanged" key 1000 included, has an empty name.
    default: return std::string();
  }
}
