#include "model/NoteData.h"
#include "model/TranscriptionJob.h"

// Placeholders for the note-threshold slider and the dynamic threshold: nothing moves
// between the lists.

void NoteData::StartThresholdSession(const SpectrogramAreaList& areas) { (void)areas; }

void NoteData::ApplyThresholdSlider(const SpectrogramAreaList& areas, double x) {
  (void)areas;
  (void)x;
}

void NoteData::FinishThresholdSlider() {}

void NoteData::ResetThresholdSession() {}

void NoteData::AdaptThresholdsForAdded(const std::vector<Note>& added, std::vector<Note>& work) {
  (void)added;
  (void)work;
}

std::set<size_t> NoteData::AdaptThresholdsForRemoved(const std::set<size_t>& indices) {
  NoteLock lock(mutex_);
  for (size_t i : indices) (void)notes_.at(i);
  return indices;
}
