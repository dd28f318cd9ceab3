/*
 * Turns a job into MusicXML in three layers: BuildScore fills a score tree, ScoreText turns the
 * tree into bytes, and WriteMusicXml stores them and reports the outcome. The layers share member
 * state, so the order inside BuildScore matters: the grid job comes before the note copy, the copy
 * before the divisions, and the staves before the measures and events. Cancellation travels
 * outwards as false, then as empty text, and ends the write without a signal.
 */
#include "formats/sheet/SheetMusic.h"

#include "formats/sheet/SheetStaves.h"
#include "formats/xml/MusicXmlDocument.h"
#include "formats/xml/Part.h"
#include "formats/xml/ScorePart.h"
#include "formats/xml/ScorePartwise.h"
#include "model/util/PathText.h"
#include "model/util/OutputFile.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/Strings.h"

SheetMusic::SheetMusic(std::shared_ptr<TranscriptionJob> job)
    : part_id_(QStringLiteral("P1")), job_(std::move(job)) {}

SheetMusic::~SheetMusic() = default;

bool SheetMusic::WriteMusicXml(QString path) {
  if (path.isEmpty()) path = job_->output_paths[TranscriptionJob::kSlotMusicXml];
  if (path.isEmpty()) return false;
  const QByteArray text = ScoreText();
  if (text.isEmpty()) return false;  // cancelled

  MakeParentFolders({path});
  // A full disk or a folder without write access leaves the old file as it was.
  const bool written = WriteOutput(path, text);
  if (!written) {
    emit Message(job_->strings->FILE_WRITE_FAILED + path.toStdString(), false);
  } else if (!merged_.empty()) {
    emit Notice(MergedNotesNotice(*job_, merged_, path.toStdString()));
  }
  return written;
}

QByteArray SheetMusic::ScoreText() {
  if (!BuildScore()) {
    score_.reset();
    note_data_.reset();
    grid_job_.reset();
    return QByteArray();
  }
  const QByteArray text = xml::MusicXmlDocument(*score_);
  score_.reset();
  // The note copy was built with a raw pointer to the grid job, so it is released first.
  note_data_.reset();
  grid_job_.reset();
  return text;
}

bool SheetMusic::BuildScore() {
  // Cleared ahead of the cancel check, so that a cancelled build does not leave the merged notes
  // of an earlier score behind.
  merged_.clear();
  if (job_->cancelled) return false;
  const ExportSettings& settings = job_->export_settings;

  // Only this copy holds the job's note lock; everything after reads the copy.
  const std::vector<Note> job_notes = job_->note_data.NotesCopy();
  {
    NoteData ranged(nullptr);  // no grid: the range needs keys only
    ranged.SetNotes({}, job_notes);
    sheet::ApplyNoteRange(ranged, settings.SheetNoteRange());
    lead_in_ = LeadInFor(*job_, ranged.NotesCopy(), settings.smallest_notes_per_quarter);
  }
  grid_job_ = JobWithLeadIn(*job_, lead_in_);
  // Without a copy the job itself supplies the beats, so grid_job_ is not null from here on.
  if (!grid_job_) grid_job_ = job_;
  note_data_ = std::make_unique<NoteData>(grid_job_.get());
  merged_ = PlaceOnExportGrid(*note_data_, job_notes, settings.smallest_notes_per_quarter);

  // One division equals one fine step of the grid, which lets note durations be added directly to
  // fine indices.
  divisions_ = note_data_->SmallestNotesPerQuarter() * NoteData::fine_steps_per_step_;
  run_state_.divisions_ = divisions_;
  run_state_.current_run_.reset();
  note_types_ = MakeNoteTypes(divisions_);
  triplet_note_types_ = MakeTripletNoteTypes(divisions_);

  score_ = std::make_shared<xml::ScorePartwise>();
  score_->work_.work_title_ = job_->sheet_title;

  auto* score_part = new xml::ScorePart;
  score_->part_list_.owned_score_parts_.push_back(score_part);
  score_->part_list_.score_parts_.push_back(score_part);
  const QString instrument = QString::fromStdString(settings.instrument);
  score_part->id_ = part_id_;
  score_part->part_name_ =
      instrument == QLatin1String("Custom") ? QStringLiteral(" ") : instrument;
  score_part->score_instrument_.id_ = QStringLiteral("P1-I3");
  score_part->score_instrument_.instrument_name_ = instrument;
  // MusicXML ties the MIDI settings to the instrument by id, so this must equal the score
  // instrument's id above.
  score_part->midi_instrument_.id_ = QStringLiteral("P1-I3");
  score_part->midi_instrument_.midi_channel_ = 1;
  score_part->midi_instrument_.SetMidiProgram(settings.midi_program);
  score_part->midi_instrument_.volume_ = 80;
  score_part->midi_instrument_.pan_ = 0;

  auto* part = new xml::Part(part_id_);
  score_->owned_parts_.push_back(part);
  score_->parts_.push_back(part);

  // A job cancelled while the copy was made: drop the tree rather than write a bare score.
  if (job_->cancelled) return false;

  AssignStaves();
  // Changes the keys that decide between treble and bass when staves are split by key, so it has
  // to come before the events are grouped.
  sheet::ApplyNoteRange(*note_data_, settings.SheetNoteRange());
  BuildMeasures(*part);
  GroupNoteEvents();
  WriteStaffContents(*part);
  return true;
}

void SheetMusic::AssignStaves() {
  staves_ = sheet::StavesOf(job_->export_settings);
  staff_numbers_.clear();
  // Numbers have no gaps: treble and bass together get 1 and 2, bass alone gets 1.
  int number = 1;
  for (int kind : {sheet::kTrebleStaff, sheet::kBassStaff, sheet::kTabStaff})
    if (std::find(staves_.begin(), staves_.end(), kind) != staves_.end())
      staff_numbers_[kind] = number++;
}
