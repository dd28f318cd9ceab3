#include "formats/midi/MidiTimeBase.h"

#include <cmath>
#include <limits>
#include <utility>

#include "formats/midifile/MidiFile.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr int kConductorTrack = 0;
constexpr int kClocksPerClick = 24;
constexpr int kThirtySecondsPerQuarter = 8;

// x + 0.5 truncated toward zero, kept inside 32 bits (NaN gives 0).
int32_t RoundTicks(double x) {
  const double t = std::trunc(x + 0.5);
  if (!(t == t)) return 0;
  if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

int32_t Clamp32(int64_t x) {
  if (x > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (x < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

// The last beat at or before start_time, else the first beat; -1 without beats.
int StartBeatIndex(const std::vector<Beat>& beats, double start_time) {
  if (beats.empty()) return -1;
  int start = 0;
  for (size_t i = 0; i < beats.size() && beats[i].time <= start_time; ++i) start = static_cast<int>(i);
  return start;
}

}  // namespace

MidiTimeBase MidiTimeBase::Build(const TranscriptionJob& job, const NoteData& export_notes,
                                 midifile::MidiFile& file) {
  MidiTimeBase base;
  base.tempo_mode = job.export_settings.midi_tempo;
  base.rounded_timing = job.export_settings.midi_use_rounded_timing;
  base.start_time = job.start_time;
  base.ticks_per_quarter = base.tempo_mode == MIDI_TEMPO_CONSTANT
                               ? kConstantTicksPerQuarter
                               : export_notes.SmallestNotesPerQuarter() * NoteData::fine_steps_per_step_;
  file.SetTicksPerQuarterNote(base.ticks_per_quarter);

  const std::vector<Beat>& beats = job.beats;
  const int start_beat = StartBeatIndex(beats, job.start_time);
  if (base.tempo_mode == MIDI_TEMPO_CONSTANT) {
    file.AddTimeSignature(kConductorTrack, 0, 4, 4, kClocksPerClick, kThirtySecondsPerQuarter);
    file.AddTempo(kConductorTrack, 0, kConstantTempo);
    return base;
  }
  if (start_beat < 0) return base;

  const BeatsAnalyzer& analyzer = job.beats_analyzer;
  const double tpq = base.ticks_per_quarter;
  int64_t tick = 0;
  std::pair<int32_t, int32_t> last_signature = {0, 0};
  int32_t last_tempo = 0;
  for (size_t i = static_cast<size_t>(start_beat); i < beats.size(); ++i) {
    const Beat* beat = &beats[i];
    const int32_t at = Clamp32(tick);
    const std::pair<int32_t, int32_t> signature = analyzer.TimeSignatureOfBeat(beat);
    if (signature != last_signature) {
      file.AddTimeSignature(kConductorTrack, at, signature.first, signature.second,
                            kClocksPerClick, kThirtySecondsPerQuarter);
      last_signature = signature;
    }
    if (base.tempo_mode == MIDI_TEMPO_ANNOTATED) {
      const int32_t tempo = analyzer.TempoOfBeat(beat);
      if (tempo != last_tempo && tempo > 0) {
        file.AddTempo(kConductorTrack, at, tempo);
        last_tempo = tempo;
      }
    } else if (base.tempo_mode == MIDI_TEMPO_AUTO) {
      // A lone beat has no interval and so no tempo; nothing is written for it.
      const double bpm = analyzer.BeatBpm(beat);
      if (bpm > 0.0) file.AddTempo(kConductorTrack, at, bpm);
    }
    // A measure without a time signature counts its beats as quarter notes.
    const double quarters = signature.second > 0 ? 4.0 / signature.second : 1.0;
    const int32_t beat_length = RoundTicks(tpq * quarters);
    if (static_cast<int>(i) != start_beat) {
      base.beat_ticks.insert_or_assign(beat->time, at);
      tick += beat_length;
      continue;
    }
    // Tick 0 is the start time: the part of the start beat before it lies before tick 0, in
    // the map as on the grid, so a note keeps its place whichever timing is chosen.
    const double bpm = analyzer.BeatBpm(beat);
    const double beat_seconds = bpm > 0.0 ? quarters / bpm * 60.0 : 0.0;
    double before = beat_seconds > 0.0 ? (job.start_time - beat->time) / beat_seconds : 0.0;
    if (before < 0.0) before = 0.0;
    const int32_t before_ticks = RoundTicks(before * quarters * tpq);
    base.beat_ticks.insert_or_assign(beat->time, Clamp32(int64_t{at} - before_ticks));
    tick += int64_t{beat_length} - before_ticks;
    const NotePosition start_position = export_notes.PositionAtTime(beat->time, 0);
    base.start_offset =
        Clamp32(int64_t{before_ticks} + static_cast<int32_t>(start_position.fine_index));
  }
  return base;
}

int32_t MidiTimeBase::ConstantTick(double t) const {
  return RoundTicks(ticks_per_quarter * (t - start_time) * kConstantTempo / 60.0);
}

int32_t MidiTimeBase::StartTick(const Note& note) const {
  if (tempo_mode == MIDI_TEMPO_CONSTANT)
    return ConstantTick(rounded_timing ? note.StartPosition().time : note.start_time);
  if (rounded_timing)
    return Clamp32(int64_t{static_cast<int32_t>(note.StartPosition().fine_index)} - start_offset);
  return TickAtTime(note.start_time);
}

int32_t MidiTimeBase::StopTick(const Note& note) const {
  if (tempo_mode == MIDI_TEMPO_CONSTANT) return ConstantTick(note.StopPosition().time);
  if (rounded_timing)
    return Clamp32(int64_t{static_cast<int32_t>(note.StopPosition().fine_index)} - start_offset);
  return TickAtTime(note.StopPosition().time);
}

int32_t MidiTimeBase::TickAtTime(double t) const {
  auto after = beat_ticks.lower_bound(t);
  if (after == beat_ticks.end() || after == beat_ticks.begin()) return -1;
  auto before = std::prev(after);
  const double ticks_per_second =
      static_cast<double>(after->second - before->second) / (after->first - before->first);
  return Clamp32(int64_t{before->second} + RoundTicks((t - before->first) * ticks_per_second));
}
