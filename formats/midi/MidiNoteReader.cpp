/*
 * Reads the job's MIDI file and stores its piano notes in the job, shifted so that the earliest
 * starts after a fixed lead. One pass collects the notes and their time extremes; a second shifts
 * them and keeps those in the job's range. A failed read is reported in the result and does not
 * stop the passes, so the caller must check file_read_whole.
 */
#include "formats/midi/MidiNoteReader.h"

#include <vector>

#include "formats/midifile/MidiFile.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr int kPercussionChannel = 9;  // MIDI channel 10
constexpr int kFirstMidiKey = 21;      // A0, key index 0
constexpr int kKeyCount = 88;

// Placeholder grid positions that only order a note's start before its stop until the job
// has beats; their times follow the note's times.
NotePosition PlaceholderStart(double time) { return NotePosition(time, 1, 1, 1.0, 1, 1); }
NotePosition PlaceholderStop(double time) { return NotePosition(time, 1, 2, 1.0, 2, 2); }

}  // namespace

MidiNotesRead ReadMidiNotes(TranscriptionJob& job) {
  midifile::MidiFile file;
  MidiNotesRead result;
  result.file_read_whole = file.Read(job.input_filename.toStdString());
  if (!result.file_read_whole) result.error_text = file.ErrorText();
  // Event seconds and note durations, used below, depend on the time analysis and on linked note
  // pairs.
  file.DoTimeAnalysis();
  file.LinkNotePairs();

  std::vector<Note> imported;
  double earliest_start = 0.0;
  for (int t = 0; t < file.TrackCount(); ++t) {
    for (int e = 0; e < file.EventCount(t); ++e) {
      const midifile::MidiEvent& event = file.Event(t, e);
      if (!event.IsNoteOn() || event.Channel() == kPercussionChannel) continue;
      // Key 60 becomes index 39; keys outside 21..108 are skipped.
      const int key = event.Key() - kFirstMidiKey;
      if (key < 0 || key >= kKeyCount) continue;
      Note note;
      note.key = key;
      note.start_time = event.seconds;
      note.stop_time = event.seconds + file.DurationSeconds(t, e);
      note.start = PlaceholderStart(note.start_time);
      note.stop = PlaceholderStop(note.stop_time);
      note.volume = event.Velocity();
      // The first note sets both extremes, so a song starting at 5 s does not keep the initial 0.
      if (imported.empty() || note.start_time < earliest_start) earliest_start = note.start_time;
      if (imported.empty() || note.stop_time > result.latest_stop) result.latest_stop = note.stop_time;
      imported.push_back(note);
    }
  }

  // With a lead of 0.1 s and an earliest start of 2.0 s the shift is -1.9 s. The result's
  // latest_stop stays unshifted, so its user must add time_shift.
  result.time_shift = MidiNotesRead::kLeadSeconds - earliest_start;
  std::vector<Note> kept;
  for (Note& note : imported) {
    note.start_time += result.time_shift;
    note.stop_time += result.time_shift;
    note.start.time = note.start_time;
    note.stop.time = note.stop_time;
    // Compares shifted times: a note starting exactly at stop_time is dropped, while one starting
    // earlier keeps its full length.
    if (job.whole_song || (job.start_time <= note.start_time && note.start_time < job.stop_time))
      kept.push_back(note);
  }
  job.note_data.SetNotes({}, kept);
  return result;
}
