#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include <QString>

#include "model/pitch/AccidentalSymbols.h"
#include "model/pitch/PitchSpelling.h"

struct Preferences;

// Spells piano keys (0 = A0) under the 15 key signatures (fifths, -7 flats .. +7 sharps), with
// letters or solfege syllables as the do_re_mi preference says. Build it on the GUI thread
// (the accidental symbols ask the font); afterwards it is read-only until BuildTables runs
// again. A key signature outside -7..7 gets empty answers. Not copyable: its spellings point
// at its own accidental symbols.
class NoteNames {
 public:
  explicit NoteNames(const Preferences* preferences = nullptr);
  NoteNames(const NoteNames&) = delete;
  NoteNames& operator=(const NoteNames&) = delete;

  // Rebuilds names and tables, e.g. after the do_re_mi preference has changed.
  void BuildTables();
  bool UsesSolfege() const;

  PitchSpelling Spelling(int key_idx, int key_signature) const;
  // The five pitch classes (A = 0) outside the key's major scale, in the order of the
  // scale steps 1, 3, 6, 8, 10 above the tonic; empty for an invalid key signature.
  std::vector<int> OutOfKeyPitchClasses(int key_signature) const;
  static int Octave(int key_idx);
  QString PitchName(int key_idx) const;  // spelled as in C major
  QString KeyName(int key_idx) const;    // PitchName followed by the octave, e.g. "C4"
  // The key signature whose tonic lies that many semitones higher; enharmonic ties go to
  // the flat key. An invalid key signature is returned unchanged.
  int TransposeKeySignature(int key_signature, int semitones) const;

 private:
  std::vector<int> key_signatures_;
  std::array<std::string, 7> letter_names_;  // A, B, C, D, E, F, G
  const Preferences* preferences_;
  std::map<int, std::vector<PitchSpelling>> spellings_;  // 12 per key, by pitch class
  std::map<int, int> tonics_;                           // pitch class of the major tonic
  std::map<int, std::vector<int>> out_of_key_pitch_classes_;
  AccidentalSymbols accidental_symbols_;
};
