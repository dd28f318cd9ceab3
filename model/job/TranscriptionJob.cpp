/*
 * Ties the parts of one document together: it hands itself to the beat model, note store and undo
 * queue, and keeps flags, output paths and export settings consistent with them. Closing is
 * one-way here: Cancel and Close both set closed, which ends IsEditable, but only Cancel tells
 * listeners.
 */
#include "model/job/TranscriptionJob.h"

TranscriptionJob::TranscriptionJob(const StringsProvider* strings,
                                   Preferences* preferences)
    : strings(strings),
      beats_analyzer(this),
      note_data(this, NoteData::BeforeFirstBeat::kLeadIn),
      actions(this),
      preferences(preferences) {
  export_settings.smallest_notes_per_quarter = note_data.SmallestNotesPerQuarter();
}

TranscriptionJob::~TranscriptionJob() = default;

void TranscriptionJob::Cancel(std::shared_ptr<TranscriptionJob> self) {
  // The exchange lets exactly one caller, on whatever thread, announce the cancellation.
  if (cancelled.exchange(true)) return;
  // Set before the signal, so directly connected slots already see the job as not editable.
  closed = true;
  emit Cancelled(std::move(self));
}

void TranscriptionJob::Close() { closed = true; }

bool TranscriptionJob::IsEditable() const { return notes_drawn && !closed; }

// The signal goes out even when the value is unchanged. Passing false without update_queue clears
// the flag but leaves the undo queue's saved mark where it was.
void TranscriptionJob::SetHasUnsavedChanges(bool value, bool update_queue) {
  has_unsaved_changes = value;
  if (update_queue && !value) actions.MarkSaved();
  emit NewHasUnsavedChanges();
}

std::shared_ptr<UndoRedoAction> TranscriptionJob::MakeAction(ActionType type) {
  return std::make_shared<UndoRedoAction>(type, this);
}

int TranscriptionJob::SetSmallestNotesPerQuarter(int value) {
  const int in_force = note_data.SetSmallestNotesPerQuarter(value);
  // Stores the value in force, not the request, so export and note grid agree: if 4 is raised to
  // 6, both hold 6.
  export_settings.smallest_notes_per_quarter = in_force;
  return in_force;
}

// Slots differ from format codes: PDF is format 1 but slot 4, and a project is format 3 but slot
// 1. Indexing output_paths by format would mix up the files.
void TranscriptionJob::SetOutputPath(int format, const QString& path) {
  switch (format) {
    case EXPORT_MUSICXML: output_paths[kSlotMusicXml] = path; break;
    case EXPORT_PDF: output_paths[kSlotPdf] = path; break;
    case EXPORT_MIDI: output_paths[kSlotMidi] = path; break;
    case EXPORT_PVXD: output_paths[kSlotProject] = path; break;
    case EXPORT_CSV: output_paths[kSlotCsv] = path; break;
    default: break;
  }
}

// Paths come out in slot order, whatever order they were set in.
std::vector<QString> TranscriptionJob::OutputPaths() const {
  std::vector<QString> paths;
  for (const QString& path : output_paths)
    if (!path.isEmpty()) paths.push_back(path);
  return paths;
}

bool TranscriptionJob::IsPvxdFile() const {
  return input_filename.toLower().endsWith(QLatin1String(".pvxd"));
}

bool TranscriptionJob::IsMidiFile() const {
  if (input_type == INPUT_MIDI) return true;
  const QString name = input_filename.toLower();
  return name.endsWith(QLatin1String(".mid")) || name.endsWith(QLatin1String(".midi"));
}

std::vector<NoteEntry> TranscriptionJob::AllNotes() const {
  // Held until return, so both lists belong to the same moment; the copied entries stay usable
  // after the lock is released.
  auto lock = note_data.Lock();
  const std::vector<Note>& notes = note_data.Notes();
  const std::vector<Note>& candidates = note_data.Candidates();
  std::vector<NoteEntry> entries;
  entries.reserve(notes.size() + candidates.size());
  for (const Note& note : notes) entries.push_back({note, false});
  for (const Note& note : candidates) entries.push_back({note, true});
  return entries;
}
