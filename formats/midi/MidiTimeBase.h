#pragma once
// The timing of one MIDI export: ticks per quarter note, the time-signature and tempo events
// on track 0, and the tick of every exported note's start and stop. Built once per export on
// the exporting thread and read-only afterwards. Ticks are not clamped here: a time before
// the export's start gives a negative tick and a time outside the beats gives -1. A start time
// inside a bar opens the file with a short bar that ends at the next downbeat, so that every
// bar line of the file falls on a downbeat of the song.
#include <cstdint>
#include <map>

class NoteData;
class TranscriptionJob;
struct Note;
namespace midifile {
class MidiFile;
}

// Values of ExportSettings::midi_tempo.
enum MidiTempoMode { MIDI_TEMPO_AUTO = 0, MIDI_TEMPO_ANNOTATED = 1, MIDI_TEMPO_CONSTANT = 2 };

struct MidiTimeBase {
  static constexpr int kConstantTicksPerQuarter = 120;
  static constexpr double kConstantTempo = 120.0;  // quarter notes per minute

  int tempo_mode = MIDI_TEMPO_ANNOTATED;
  bool rounded_timing = false;
  int32_t ticks_per_quarter = kConstantTicksPerQuarter;
  int32_t start_offset = 0;  // fine grid steps before the start, subtracted under rounding
  double start_time = 0.0;   // the job's start time, seconds
  // Beat time in seconds -> tick at which the beat begins. When the start time falls inside
  // the start beat, tick 0 is the start time and that beat begins at a negative tick.
  std::map<double, int32_t> beat_ticks;

  // Sets the file's ticks per quarter note and writes the conductor events on its track 0.
  // export_notes is the export's own note copy, on the job's beat grid.
  static MidiTimeBase Build(const TranscriptionJob& job, const NoteData& export_notes,
                            midifile::MidiFile& file);

  int32_t StartTick(const Note& note) const;
  int32_t StopTick(const Note& note) const;
  // Linear between the two beats around t; -1 at or before the first beat and after the last.
  int32_t TickAtTime(double t) const;

 private:
  int32_t ConstantTick(double t) const;
};
