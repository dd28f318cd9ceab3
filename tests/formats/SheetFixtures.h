#pragma once
// Small jobs for the sheet-music writer tests: beats at 120 quarter notes per minute (half a
// second per quarter note, whatever the time signature), measures described by their
// changes, and notes placed in quarter notes from the first beat.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "tests/formats/XmlTree.h"
#include "model/beats/Beat.h"
#include "model/job/TranscriptionJob.h"

namespace sheetfixtures {

constexpr double kSecondsPerQuarter = 0.5;

// One measure; 0 (time signature, tempo) and 1000 (key) mean unchanged from the one before.
struct MeasureSpec {
  int top = 4;
  int bottom = 4;
  int tempo = 0;
  int key = Beat::kKeyUnchanged;
};

// One note in quarter notes from the first beat; stop 0 is an open stop.
struct NoteSpec {
  int key = 48;
  double start = 0.0;
  double stop = 0.0;
};

// A job holding the beats of `measures` (closed by a downbeat) with its measure model
// built; the first measure should give the time signature, tempo and key.
std::shared_ptr<TranscriptionJob> MakeSheetJob(const std::vector<MeasureSpec>& measures);

// Replaces the job's notes.
void SetNotes(TranscriptionJob& job, const std::vector<NoteSpec>& notes);

// The score as text, and as a tree, from a writer made for the job.
QByteArray WriteScore(const std::shared_ptr<TranscriptionJob>& job);
testxml::XmlNode ScoreTree(const std::shared_ptr<TranscriptionJob>& job);

// The part's measures of a parsed score.
std::vector<const testxml::XmlNode*> Measures(const testxml::XmlNode& score);

}  // namespace sheetfixtures
