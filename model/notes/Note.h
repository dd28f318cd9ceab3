#pragma once
// One note: key, timing in seconds and on the beat grid, detection data and the triplet it
// plays in. A plain value copied into lists and undo snapshots; it knows nothing of beats
// and does no locking (the note store owns the lists and their lock).
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "model/notes/NotePosition.h"
#include "model/notes/Triplet.h"

struct Spectrogram;

struct Note {
  static constexpr float kUserProbability = 2.0f;  // notes the user made or edited
  static constexpr int32_t kDefaultVolume = 64;

  int32_t key = -1;         // piano key index 0..87
  double start_time = 0.0;  // onset, seconds
  double stop_time = 0.0;   // end, seconds; 0.0 is an open stop (lasts to the next onset)
  double frequency = -1.0;  // Hz
  float probability = 0.0f;
  int32_t volume = kDefaultVolume;  // 0..127
  int32_t group = 1;                // MIDI track / staff
  int32_t triplet_index = -1;       // which third of `triplet` the note plays
  bool locked = false;
  std::shared_ptr<Triplet> triplet;
  bool absorbed_candidate = false;  // a candidate at the same key and step was taken in
  double candidate_start_time = -1.0;
  NotePosition start;  // stored grid positions
  NotePosition stop;

  Note() = default;
  Note(int32_t key, double start_time, double stop_time = 0.0)
      : key(key), start_time(start_time), stop_time(stop_time) {}

  // The start and stop as the program sees them: a valid triplet's third when the note is in
  // one, else the stored positions.
  const NotePosition& StartPosition() const;
  const NotePosition& StopPosition() const;
  bool InTriplet() const;
  // stop_time, or the triplet's end when the note holds a triplet and has an open stop.
  double StopTime() const;

  // MIDI-style loudness from the spectrogram the note was found in; may exceed 127.
  int EstimateVolume(const Spectrogram& spectrogram) const;

 private:
  const Triplet::Part* TripletPart() const;
};

inline bool NoteKeyLess(const Note& a, const Note& b) { return a.key < b.key; }
inline bool NoteProbabilityLess(const Note& a, const Note& b) {
  return a.probability < b.probability;
}

// (earliest start, latest stop) of a group of notes by StartPosition and StopPosition;
// with by_start, also files every note under its start position. An empty group gives two
// default (unset) positions.
std::pair<NotePosition, NotePosition> NotesSpan(
    const std::vector<Note*>& notes,
    std::map<NotePosition, std::vector<Note*>>* by_start = nullptr);
