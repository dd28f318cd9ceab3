/*
 * Tallies the job's notes by pitch class, picks the key signature with the smallest tally outside
 * its scale, and writes it with a rounded tempo to the first beat before the measures are rebuilt.
 */
#include "engine/notes/MusicAnalysis.h"

#include <cstdlib>

#include "model/pitch/NoteNames.h"
#include "model/job/TranscriptionJob.h"

namespace {
// NoteNames' order of key signatures: sharps first, so that a sharp key wins a full tie.
constexpr int kKeySignatureOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, -2, -3, -4, -5, -6, -7};
}  // namespace

int MusicAnalysis::ChooseKeySignature(const std::array<int, 12>& pitch_class_counts,
                                      const NoteNames& names) {
  bool chosen = false;
  int best_key = 0;
  int best_outside = 0;
  for (int key : kKeySignatureOrder) {
    int outside = 0;
    for (int pitch_class : names.OutOfKeyPitchClasses(key))
      outside += pitch_class_counts[static_cast<size_t>(pitch_class)];
    // At equal counts -1 replaces 3 because it has fewer accidentals, while -2 cannot replace 2,
    // so the sharp key tried earlier stays.
    if (!chosen || outside < best_outside ||
        (outside == best_outside && std::abs(key) < std::abs(best_key))) {
      chosen = true;
      best_key = key;
      best_outside = outside;
    }
  }
  return best_key;
}

void MusicAnalysis::EstimateKeySignature(std::shared_ptr<TranscriptionJob> job) {
  if (job->beats.empty()) return;
  std::array<int, 12> counts{};
  // A negative key would give a negative remainder and index outside the array.
  for (const Note& note : job->note_data.NotesCopy())
    if (note.key >= 0) ++counts[static_cast<size_t>(note.key % 12)];
  const NoteNames names(job->preferences);
  job->beats.front().key_signature = ChooseKeySignature(counts, names);
}

void MusicAnalysis::Run(std::shared_ptr<TranscriptionJob> job) {
  if (job->beats.empty()) return;
  EstimateKeySignature(job);
  Beat& first = job->beats.front();
  // The cast truncates, so adding 0.5 rounds to the nearest whole tempo: 119.6 becomes 120.
  first.tempo = static_cast<int32_t>(job->beats_analyzer.BeatBpm(&first) + 0.5);
  job->beats_ready = true;
  job->beats_analyzer.UpdateMeasures();
}
