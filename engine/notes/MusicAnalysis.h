#pragma once
// The opening key signature and tempo of a job, stored on its first beat once the notes are
// known: the major key that leaves the fewest notes outside its scale, and the quarter-note
// tempo of the first beat interval. Runs on the processing thread; a job without beats is
// left unchanged.
#include <QObject>
#include <array>
#include <memory>
#include <vector>

class TranscriptionJob;
class NoteNames;

class MusicAnalysis : public QObject {
  Q_OBJECT
 public:
  // Key signature, tempo, then beats_ready and the measure rebuild.
  void Run(std::shared_ptr<TranscriptionJob> job);
  // Sets the first beat's key signature from the job's accepted notes.
  void EstimateKeySignature(std::shared_ptr<TranscriptionJob> job);

  // Fifths of the key leaving the fewest of the counted pitch classes (A = 0) outside its
  // major scale; ties go to fewer accidentals, then to the earlier key of names' order.
  static int ChooseKeySignature(const std::array<int, 12>& pitch_class_counts, const NoteNames& names);
};
