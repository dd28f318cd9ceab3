#pragma once
// The small fixed children of a note element: rest, chord, dot, tie and time-modification.
#include "formats/xml/XmlBase.h"

namespace xml {

// "rest", an empty element: the note is silent and has no pitch.
class Rest : public XmlBase {
 public:
  Rest();
  ~Rest() override;
};

// "chord", an empty element: the note sounds with the one written before it.
class Chord : public XmlBase {
 public:
  Chord();
  ~Chord() override;
};

// "dot", an empty element: the note value is dotted.
class Dot : public XmlBase {
 public:
  Dot();
  ~Dot() override;
};

// "tie" with attribute "type" ("start" or "stop"), an empty element: the sound goes on.
class Tie : public XmlBase {
 public:
  Tie();
  ~Tie() override;

  QString type_;
};

// "time-modification": actual_notes_ in the time of normal_notes_ (a triplet: 3 in 2).
class TimeModification : public XmlBase {
 public:
  TimeModification();
  ~TimeModification() override;

  int actual_notes_ = 3;
  int normal_notes_ = 2;
};

}  // namespace xml
