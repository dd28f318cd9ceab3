#pragma once
// The written pitch of a note: letter, alteration and octave.
#include "formats/xml/XmlBase.h"

namespace xml {

// "alter": semitones from the letter name (-1 flat, 0 natural, 1 sharp).
class Alter : public XmlBase {
 public:
  Alter();
  ~Alter() override;

  int value_ = 0;
};

// "pitch": "step", "alter" (off until the writer switches it on), "octave" (4 is the
// octave from middle C up). Owns the step and octave children.
class Pitch : public XmlBase {
 public:
  Pitch();
  ~Pitch() override;

  QString step_;
  int octave_ = 4;
  Alter alter_;
};

}  // namespace xml
