#pragma once
// The measure model derived from the job's beat list (measures, positions in quarter notes,
// time signature, key and tempo in force) and the only code that edits that list. No lock:
// used on the processing thread while the job is processed, then on the main thread only.
// The derived members describe the list as of the last UpdateMeasures; queries take pointers
// into the job's current list and do no checks.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "model/pitch/AccidentalSymbols.h"
#include "model/beats/Beat.h"

class TranscriptionJob;

class BeatsAnalyzer : public QObject {
  Q_OBJECT

 public:
  explicit BeatsAnalyzer(TranscriptionJob* job);

  // Rebuilds the measure model from the job's beats, then the note grid; marks the job changed.
  void UpdateMeasures();

  size_t BeatIndex(const Beat* beat) const;
  Beat* NextBeat(const Beat* beat) const;      // null for the last beat
  Beat* PreviousBeat(const Beat* beat) const;  // null for the first beat
  double NextBeatTime(const Beat* beat) const;
  // -1 for a beat before the first downbeat (a list being built); the signature lookups
  // then give the first measure's values, or unchanged values when there is no measure.
  int32_t MeasureIndexOfBeat(const Beat* beat) const;
  int32_t KeySignatureOfBeat(const Beat* beat) const;
  std::pair<int32_t, int32_t> TimeSignatureOfBeat(const Beat* beat) const;
  int32_t TempoOfBeat(const Beat* beat) const;
  double QuarterPositionOfBeat(const Beat* beat) const;
  // Quarter notes per minute over one beat interval, and averaged over up to four; 0 where
  // beats share one time.
  double BeatBpm(const Beat* beat) const;
  double AverageBpm(const Beat* beat) const;
  // "C", "G", "B" + flat ...; empty for a value outside -7..7.
  std::string KeySignatureName(int fifths) const;
  const AccidentalSymbols& Accidentals() const { return accidental_symbols_; }

  // Structural edits: each rebuilds the model and emits RedrawBeats.
  void SetBeats(const std::vector<Beat>& beats);
  void SetKeySignature(size_t beat_idx, int32_t key);
  void SetTempo(size_t beat_idx, int32_t tempo);
  void SetTimeSignatureBottom(size_t beat_idx, int32_t bottom);
  void SetTimeSignatureTop(size_t beat_idx, int32_t top);
  void DoubleMeasures(int measure_idx, bool all_following);
  void HalveMeasures(int measure_idx);
  // True when halving from this measure joins measures (a later one of its time signature
  // follows to pair with).
  bool HalvesMeasures(int measure_idx) const;
  void DeleteMeasure(int measure_idx);
  // Every inner beat to the place of its neighbour (direction > 0: the next one, the
  // second-to-last halfway to the last; < 0: the one before, the second halfway to the first),
  // the ends staying. False, and nothing changes, where the spacing it halves is too small.
  bool ShiftBeats(int direction);

  // Beat drags: only times change; MoveBeats emits RepositionBeats.
  std::set<size_t> BeatsMovedWith(size_t beat_idx, bool all_following) const;
  std::pair<double, double> BeatNeighbourTimes(size_t beat_idx) const;
  std::pair<double, double> BeatDragLimits(size_t beat_idx, std::pair<double, double> anchors,
                                           bool all_following,
                                           const std::set<size_t>& moved) const;
  void MoveBeats(size_t beat_idx, double new_time, bool rigid, std::pair<double, double> anchors,
                 const std::set<size_t>& beat_idxs, const std::set<size_t>& note_idxs,
                 bool final);
  // The beats as MoveBeats would leave them, the job's own left as they are.
  std::vector<Beat> MovedBeats(size_t beat_idx, double new_time, bool rigid,
                               std::pair<double, double> anchors,
                               const std::set<size_t>& beat_idxs) const;

  // The derived model, read directly by the note store, the editor and the writers.
  std::vector<std::vector<Beat*>> measures_;
  std::vector<double> measure_starts_;  // quarters from the first beat, plus a closing entry
  std::vector<std::pair<int32_t, int32_t>> measure_time_signatures_;  // plus a closing entry
  std::vector<int32_t> measure_key_signatures_;                      // plus a closing entry
  double min_beat_spacing_ = 0.01;  // seconds
  std::vector<int32_t> beat_measures_;  // measure of every beat; the closing beat: measure count
  std::vector<int32_t> beat_tempos_;
  std::vector<double> beat_quarter_positions_;

 signals:
  void RedrawBeats();
  void RepositionBeats(std::set<size_t> beat_idxs);

 private:
  std::vector<Beat>& Beats() const;
  // The beat's measure for the per-measure lists, never below 0.
  size_t MeasureEntryOfBeat(const Beat* beat) const;
  // A beat interval in quarter notes per minute; 0 for beats at one time.
  double IntervalBpm(size_t from, size_t to) const;
  // Replaces the job's list with a successfully built one, rebuilds and redraws.
  void ReplaceBeats(std::vector<Beat> beats);
  // The last measure HalveMeasures(measure_idx) joins, or -1 where it joins none.
  int HalvedRunEnd(int measure_idx) const;

  TranscriptionJob* job_;
  AccidentalSymbols accidental_symbols_;
};
