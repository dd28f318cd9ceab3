/*
 * Precomputes, for each key signature, how the twelve pitch classes are spelled and which lie
 * outside the scale, so that later queries are table lookups. BuildTables fills everything from
 * tonics_ and the preference; Spelling, PitchName and KeyName then read the result.
 */
#include "model/pitch/NoteNames.h"

#include <cstdlib>

#include "model/settings/Preferences.h"

namespace {

// The order must match letter_names_, which is indexed by these values.
enum Letter { kA, kB, kC, kD, kE, kF, kG };

// The second modulo step handles negative keys: -1 gives 11, not -1.
int PitchClass(int key_idx) { return ((key_idx % 12) + 12) % 12; }

}  // namespace

NoteNames::NoteNames(const Preferences* preferences)
    : key_signatures_{0, 1, 2, 3, 4, 5, 6, 7, -1, -2, -3, -4, -5, -6, -7},
      preferences_(preferences),
      tonics_{{0, 3},  {1, 10}, {2, 5},  {3, 0},  {4, 7},  {5, 2},   {6, 9},  {7, 4},
              {-1, 8}, {-2, 1}, {-3, 6}, {-4, 11}, {-5, 4}, {-6, 9}, {-7, 2}} {
  BuildTables();
}

bool NoteNames::UsesSolfege() const { return preferences_ && preferences_->do_re_mi; }

void NoteNames::BuildTables() {
  if (UsesSolfege()) letter_names_ = {"LA", "SI", "DO", "RE", "MI", "FA", "SOL"};
  else letter_names_ = {"A", "B", "C", "D", "E", "F", "G"};

  // Pitch classes of F, C, G, D, A, E, B: sharps are added in this order, flats in reverse.
  static const int kSharpOrder[7] = {8, 3, 10, 5, 0, 7, 2};
  // Semitones above the tonic that a major scale skips.
  static const int kOutOfScaleSteps[5] = {1, 3, 6, 8, 10};

  for (int k : key_signatures_) {
    const int tonic = tonics_.at(k);
    const int count = std::abs(k);
    const int direction = k < 0 ? -1 : 1;

    std::vector<int>& out_of_key = out_of_key_pitch_classes_[k];
    out_of_key.clear();
    for (int step : kOutOfScaleSteps) out_of_key.push_back((tonic + step) % 12);

    auto entry = [this](Letter letter, int accidental) {
      PitchSpelling s;
      s.name = letter_names_[letter];
      s.accidental = accidental;
      s.symbols = &accidental_symbols_;
      return s;
    };
    std::vector<PitchSpelling>& table = spellings_[k];
    table = {entry(kA, 0), entry(kB, -1), entry(kB, 0), entry(kC, 0),  entry(kC, 1),  entry(kD, 0),
             entry(kE, -1), entry(kE, 0), entry(kF, 0), entry(kF, 1), entry(kG, 0), entry(kG, 1)};
    // Flat keys write the black keys as flats and sharp keys as sharps; C major keeps the mixed
    // default row above.
    if (k < 0) {
      table[4] = entry(kD, -1);
      table[9] = entry(kG, -1);
      table[11] = entry(kA, -1);
    } else if (k > 0) {
      table[1] = entry(kA, 1);
      table[6] = entry(kD, 1);
    }
    // Each accidental of the signature respells the pitch next to its natural letter, e.g.
    // E sharp in F sharp major, C flat in G flat major.
    for (int i = 0; i < count; ++i) {
      // Flats read the array from its end: the first flat is B (2), which respells pitch class 1
      // as B flat.
      const int letter_pc = direction > 0 ? kSharpOrder[i] : kSharpOrder[6 - i];
      const int target = (letter_pc + direction + 12) % 12;
      // The order of accidentals matters here, because the name is copied from a row that a later
      // pass may overwrite. With seven sharps, F is read for F sharp before E sharp takes over its
      // row.
      table[target].name = table[letter_pc].name;
      table[target].accidental = direction;
      // C flat sounds as the B below it and B sharp as the C above it, so the written octave
      // differs from the key's octave by one.
      if (target == 2 && letter_pc == 3 && direction < 0) table[target].octave_offset = 1;
      if (target == 3 && letter_pc == 2 && direction > 0) table[target].octave_offset = -1;
    }
    for (int pc : out_of_key) table[pc].out_of_key = true;
  }
}

PitchSpelling NoteNames::Spelling(int key_idx, int key_signature) const {
  const auto found = spellings_.find(key_signature);
  if (found == spellings_.end()) {
    PitchSpelling none;
    none.symbols = &accidental_symbols_;
    return none;
  }
  return found->second[PitchClass(key_idx)];
}

std::vector<int> NoteNames::OutOfKeyPitchClasses(int key_signature) const {
  const auto found = out_of_key_pitch_classes_.find(key_signature);
  return found == out_of_key_pitch_classes_.end() ? std::vector<int>() : found->second;
}

// Octave numbers change at C, not at A: key 2 (B) gives 11 / 12 = 0 and key 3 (C) gives 12 / 12 =
// 1.
int NoteNames::Octave(int key_idx) { return (key_idx + 9) / 12; }

QString NoteNames::PitchName(int key_idx) const {
  return QString::fromStdString(Spelling(key_idx, 0).Text());
}

// Signature 0 has no C flat or B sharp, so the octave needs no offset.
QString NoteNames::KeyName(int key_idx) const {
  return PitchName(key_idx) + QString::number(Octave(key_idx));
}

int NoteNames::TransposeKeySignature(int key_signature, int semitones) const {
  const auto tonic = tonics_.find(key_signature);
  if (semitones == 0 || tonic == tonics_.end()) return key_signature;
  // Reducing semitones before the addition keeps extreme values from overflowing; the sum can
  // still be negative, which the next line corrects.
  int target = (semitones % 12 + tonic->second) % 12;
  if (target < 0) target += 12;
  // Searching upwards from -7 settles the ties: one semitone above C major is pitch class 4, found
  // at -5 before 7.
  for (int k = -7; k <= 7; ++k) {
    if (tonics_.at(k) == target) return k;
  }
  return key_signature;  // unreachable: every pitch class is some tonic
}
