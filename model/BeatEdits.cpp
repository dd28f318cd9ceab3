/*
 * Replaces the job's beat list or changes one value of one beat, then brings the rest into line.
 * Each of these setters writes to the list first, has UpdateMeasures rebuild the measure tables
 * from it, and emits RedrawBeats last, so that listeners find tables matching the beats.
 */
#include "model/BeatsAnalyzer.h"

#include "model/TranscriptionJob.h"

void BeatsAnalyzer::ReplaceBeats(std::vector<Beat> beats) {
  // The measure tables point into the old list's storage, so they are stale until UpdateMeasures
  // has run.
  Beats() = std::move(beats);
  UpdateMeasures();
  emit RedrawBeats();
}

void BeatsAnalyzer::SetBeats(const std::vector<Beat>& beats) { ReplaceBeats(beats); }

void BeatsAnalyzer::SetKeySignature(size_t beat_idx, int32_t key) {
  Beats().at(beat_idx).key_signature = key;
  UpdateMeasures();
  emit RedrawBeats();
}

void BeatsAnalyzer::SetTempo(size_t beat_idx, int32_t tempo) {
  // An index past the end throws std::out_of_range before anything changes. Setting 120 where 120
  // is already in force ends as 0, since UpdateMeasures drops repeated values.
  Beats().at(beat_idx).tempo = tempo;
  UpdateMeasures();
  emit RedrawBeats();
}

void BeatsAnalyzer::SetTimeSignatureBottom(size_t beat_idx, int32_t bottom) {
  Beats().at(beat_idx).time_signature_bottom = bottom;
  UpdateMeasures();
  emit RedrawBeats();
}

// The measure edits below are placeholders that leave the beat list unchanged.

void BeatsAnalyzer::SetTimeSignatureTop(size_t beat_idx, int32_t top) {
  (void)Beats().at(beat_idx);
  (void)top;
}

void BeatsAnalyzer::DoubleMeasures(int measure_idx, bool all_following) {
  (void)measure_idx;
  (void)all_following;
}

void BeatsAnalyzer::HalveMeasures(int measure_idx) { (void)measure_idx; }

void BeatsAnalyzer::DeleteMeasure(int measure_idx) { (void)measure_idx; }

void BeatsAnalyzer::ShiftBeats(int direction) { (void)direction; }
