#pragma once
// Writes one job's notes as a MusicXML 3.0 score-partwise file with one part. The writer
// works on its own copy of the job's notes (put on the sheet-music grid, transposed and
// ranged for export), so the job is never changed. One instance serves one write on one
// thread; the job's beats and export settings must not change until WriteMusicXml returns.
// Failures are reported through Message and never leave a partial or empty file behind;
// notes that had to be merged on the grid (ExportGridNotes.h) are named through Notice.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "formats/sheet/NoteEvent.h"
#include "formats/sheet/NoteRunState.h"
#include "formats/sheet/NoteType.h"
#include "formats/timebase/ExportGridNotes.h"
#include "formats/timebase/LeadIn.h"
#include "model/notes/NoteData.h"
#include "model/pitch/NoteNames.h"

class TranscriptionJob;

namespace xml {
class Measure;
class Part;
class ScorePartwise;
}  // namespace xml

class SheetMusic : public QObject {
  Q_OBJECT

 public:
  explicit SheetMusic(std::shared_ptr<TranscriptionJob> job);
  ~SheetMusic() override;

  // Writes the score to `path`, or to the job's MusicXML output path when `path` is empty;
  // with neither it does nothing. Creates missing folders and replaces the file atomically.
  // Returns true when a file was written; a failure emits one Message, a written file with
  // merged notes one Notice. A cancelled job writes nothing, so a good earlier file is never
  // replaced by an empty score.
  bool WriteMusicXml(QString path);

  // The score text (XML declaration, document type and tree) as UTF-8; empty for a
  // cancelled job. Builds and releases the tree.
  QByteArray ScoreText();

  // The notes of the last score built that sound as part of another (ExportGridNotes.h), for
  // a notice that names the file made from that score.
  const std::vector<MergedNote>& MergedNotes() const { return merged_; }

 signals:
  void Message(std::string message, bool is_fatal_error = false);
  void Notice(std::string message);

 private:
  // Copies and prepares the notes, fills the tables and builds the tree into score_; false
  // when the job was cancelled.
  bool BuildScore();
  void AssignStaves();
  void BuildMeasures(xml::Part& part);
  // Cuts every staff's notes into events at bar lines, note starts and stops and triplet
  // thirds; every note of the copy lands in the events of exactly one staff.
  void GroupNoteEvents();
  // Takes the triplet from the notes of every triplet that a note of the staff cuts into
  // (a start or stop inside one of its thirds), and from those of a triplet that was never
  // divided into thirds, so that every triplet third left is one whole event.
  static void DropOverlappedTriplets(std::vector<Note*>& notes);
  void WriteStaffContents(xml::Part& part);
  enum class TupletMark { kNone, kStart, kStop };
  // The tuplet bracket of each of a staff's events: a start on the first third and a stop on
  // the last where all three thirds follow one another as whole triplet values. A triplet
  // written only in part gets no bracket, so every start written has its stop.
  static std::vector<TupletMark> TupletMarks(const std::vector<NoteEvent>& events);
  // Writes the event's notes (or rest) as tied note values into the measure, with the
  // event's tuplet mark on its first written note; returns the divisions written.
  int64_t WriteNoteEvent(const NoteEvent& event, int staff, int voice, int key_fifths,
                         int staff_kind, TupletMark tuplet, xml::Measure& measure);

  std::shared_ptr<xml::ScorePartwise> score_;
  QString part_id_;
  // The job, or a copy of it whose beats reach back to the notes before its first beat: the
  // beats, measures and note grid of the score come from here.
  std::shared_ptr<TranscriptionJob> grid_job_;
  LeadIn lead_in_;
  std::unique_ptr<NoteData> note_data_;
  std::vector<MergedNote> merged_;  // of the last score built
  NoteNames note_names_;
  int first_measure_ = 0;
  int last_measure_ = 0;
  int divisions_ = 0;
  std::vector<int> staves_;               // staff kinds in use, in writing order
  std::map<int, std::vector<NoteEvent>> staff_events_;  // staff kind -> events in time order
  std::map<int, int> staff_numbers_;      // staff kind -> MusicXML staff number
  std::vector<NoteType> note_types_;
  std::vector<NoteType> triplet_note_types_;
  NoteRunState run_state_;
  std::shared_ptr<TranscriptionJob> job_;
};
