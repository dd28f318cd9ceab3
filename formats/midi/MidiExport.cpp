#include "formats/midi/MidiExport.h"

#include <algorithm>

#include "formats/midi/MidiTimeBase.h"
#include "formats/midifile/MidiFile.h"
#include "formats/timebase/ExportGridNotes.h"
#include "formats/timebase/LeadIn.h"
#include "model/tables/GeneralMidiNames.h"
#include "model/util/PathText.h"
#include "model/util/OutputFile.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr int kChannel = 0;
constexpr int kFirstMidiKey = 21;  // key index 0, A0
// The file header counts tracks in 16 bits; groups beyond the last track share it.
constexpr int kLastTrack = 0xFFFE;

// The track of a note group: negative groups (which the editor never makes) go to track 0.
int TrackOfGroup(int group) { return std::clamp(group, 0, kLastTrack); }

// A note-on of velocity 0 would be read as a note-off, so every note keeps at least 1.
int NoteVelocity(const ExportSettings& midi, const Note& note) {
  const int velocity = midi.midi_use_constant_midi_volume ? midi.midi_constant_volume : note.volume;
  return std::clamp(velocity, 1, 127);
}

// The notes the range keeps, wherever they lie on the grid: what the lead-in has to cover.
std::vector<Note> RangedNotes(const std::vector<Note>& notes, const ExportSettings& midi) {
  NoteData ranged(nullptr);  // no grid: the range needs keys only
  ranged.SetNotes({}, notes);
  ranged.ApplyNoteRange(midi.MidiNoteRange());
  return ranged.NotesCopy();
}

}  // namespace

bool MidiExport(std::shared_ptr<TranscriptionJob> job, const MessageFn& message,
                const NoticeFn& notice) {
  const QString path = job->output_paths[TranscriptionJob::kSlotMidi];
  MakeParentFolders({path});

  const ExportSettings midi = job->export_settings;
  const std::vector<Note> job_notes = job->note_data.NotesCopy();
  // Notes before the first beat get beats of their own, on a copy of the job's beats.
  std::shared_ptr<TranscriptionJob> grid_job = JobWithLeadIn(
      *job, LeadInFor(*job, RangedNotes(job_notes, midi), midi.smallest_notes_per_quarter));
  if (!grid_job) grid_job = job;

  // The export's own copy of the notes on the export grid, one start per key and step, in range.
  NoteData notes(grid_job.get());
  const std::vector<MergedNote> merged =
      PlaceOnExportGrid(notes, job_notes, midi.smallest_notes_per_quarter);
  notes.ApplyNoteRange(midi.MidiNoteRange());
  const std::vector<Note> exported = notes.NotesCopy();

  midifile::MidiFile file;
  const MidiTimeBase time_base = MidiTimeBase::Build(*grid_job, notes, file);

  int track_count = 1;
  for (const Note& note : exported) track_count = std::max(track_count, TrackOfGroup(note.group));
  // Names and programs are looked up and written by the program's low 7 bits, so a stored
  // instrument outside 0..127 cannot read past the name table and both events agree.
  const int program = midi.midi_instrument & 0x7F;
  const std::string instrument_name = GeneralMidiInstrumentNames().at(program);
  for (int i = 1; i <= track_count; ++i) {
    const int track = file.AddTrack();
    file.AddProgramChange(track, 0, kChannel, program);
    file.AddInstrumentName(track, 0, instrument_name);
  }
  for (const Note& note : exported) {
    const int on = std::max(time_base.StartTick(note), 0);
    const int off = std::max(time_base.StopTick(note), on);
    const int key = note.key + kFirstMidiKey;
    const int track = TrackOfGroup(note.group);
    file.AddNoteOn(track, on, kChannel, key, NoteVelocity(midi, note));
    file.AddNoteOff(track, off, kChannel, key, 0);
  }
  file.SortTracks();

  const std::string bytes = file.ToBytes();
  if (WriteOutput(path, QByteArray(bytes.data(), int(bytes.size())))) {
    if (notice && !merged.empty()) notice(MergedNotesNotice(*job, merged, path.toStdString()));
    return true;
  }
  if (message) message(job->strings->FILE_WRITE_FAILED + path.toStdString(), false);
  return false;
}
