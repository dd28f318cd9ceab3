#include "formats/midi/MidiTimeBase.h"

#include <algorithm>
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

// The shortest note value of a power of two that is a whole number of ticks: the odd part of a
// whole note's ticks (3 for 24 or 48 ticks per quarter, a 32nd or a 64th). A bar whose length
// is a multiple of it has a time signature.
int32_t BarUnitTicks(int32_t ticks_per_quarter) {
  int32_t unit = std::max(1, ticks_per_quarter);
  while (unit % 2 == 0) unit /= 2;
  return unit;
}

// The time signature of a bar of `ticks` whose beats are 1/bottom notes: in beats when it is a
// whole number of them, else in the longest power-of-two note value that divides it. (0, 0)
// when none does within what the event holds.
std::pair<int32_t, int32_t> SignatureOfTicks(int32_t ticks, int32_t bottom, int32_t ticks_per_quarter) {
  const int64_t whole = int64_t{4} * ticks_per_quarter;
  for (int64_t denominator = bottom; denominator > 0 && denominator <= 256; denominator *= 2) {
    if (whole % denominator != 0) continue;
    const int64_t unit = whole / denominator;
    if (ticks % unit == 0 && ticks / unit <= 255)
      return {static_cast<int32_t>(ticks / unit), static_cast<int32_t>(denominator)};
  }
  return {0, 0};
}

// The first downbeat after the start beat; -1 when there is none.
int NextDownbeatIndex(const std::vector<Beat>& beats, int start_beat) {
  for (size_t i = static_cast<size_t>(start_beat) + 1; i < beats.size(); ++i)
    if (beats[i].number == 1) return static_cast<int>(i);
  return -1;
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
  const Beat* first_beat = &beats[static_cast<size_t>(start_beat)];
  const std::pair<int32_t, int32_t> start_signature = analyzer.TimeSignatureOfBeat(first_beat);
  const double start_quarters = start_signature.second > 0 ? 4.0 / start_signature.second : 1.0;
  const double start_bpm = analyzer.BeatBpm(first_beat);
  const double start_beat_seconds = start_bpm > 0.0 ? start_quarters / start_bpm * 60.0 : 0.0;
  // Tick 0 is the start time: the part of the start beat before it lies before tick 0, in the
  // map as on the grid, so a note keeps its place whichever timing is chosen. It is a whole
  // number of bar units, so that the bar the start time opens ends on a written bar line.
  double before = start_beat_seconds > 0.0 ? (job.start_time - first_beat->time) / start_beat_seconds : 0.0;
  if (before < 0.0) before = 0.0;
  const int32_t unit = BarUnitTicks(base.ticks_per_quarter);
  const int32_t before_ticks = Clamp32(int64_t{RoundTicks(before * start_quarters * tpq / unit)} * unit);

  // The start time inside a bar (a start inside the song, or beats found before the audio
  // begins) opens a short bar that ends at the next downbeat, as a pickup does; every later
  // bar line then falls on a downbeat.
  std::pair<int32_t, int32_t> short_bar = {0, 0};
  const int next_downbeat = NextDownbeatIndex(beats, start_beat);
  if ((first_beat->number != 1 || before_ticks > 0) && next_downbeat > start_beat &&
      start_signature.second > 0) {
    const int64_t ticks = int64_t{next_downbeat - start_beat} * RoundTicks(tpq * start_quarters) - before_ticks;
    if (ticks > 0 && ticks <= std::numeric_limits<int32_t>::max())
      short_bar = SignatureOfTicks(static_cast<int32_t>(ticks), start_signature.second, base.ticks_per_quarter);
  }

  int64_t tick = 0;
  std::pair<int32_t, int32_t> last_signature = {0, 0};
  int32_t last_tempo = 0;
  for (size_t i = static_cast<size_t>(start_beat); i < beats.size(); ++i) {
    const Beat* beat = &beats[i];
    const int32_t at = Clamp32(tick);
    const bool is_start = static_cast<int>(i) == start_beat;
    std::pair<int32_t, int32_t> signature = analyzer.TimeSignatureOfBeat(beat);
    const std::pair<int32_t, int32_t> measure_signature = signature;
    if (short_bar.first > 0 && static_cast<int>(i) < next_downbeat) signature = short_bar;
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
      double bpm = analyzer.BeatBpm(beat);
      // The part of the start beat after the start time lasts as long as it does in the audio,
      // although its ticks were rounded to bar units.
      const double after_seconds = (1.0 - before) * start_beat_seconds;
      const int32_t after_ticks = RoundTicks(tpq * start_quarters) - before_ticks;
      if (is_start && before > 0.0 && after_ticks > 0 && after_seconds > 0.0)
        bpm = after_ticks / tpq / after_seconds * 60.0;
      if (bpm > 0.0) file.AddTempo(kConductorTrack, at, bpm);
    }
    // A measure without a time signature counts its beats as quarter notes.
    const double quarters = measure_signature.second > 0 ? 4.0 / measure_signature.second : 1.0;
    const int32_t beat_length = RoundTicks(tpq * quarters);
    if (!is_start) {
      base.beat_ticks.insert_or_assign(beat->time, at);
      tick += beat_length;
      continue;
    }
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
