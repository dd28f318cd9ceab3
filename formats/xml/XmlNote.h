#pragma once
#include <cstdint>

#include "formats/xml/Notations.h"
#include "formats/xml/NoteParts.h"
#include "formats/xml/Pitch.h"
#include "formats/xml/XmlBase.h"

namespace xml {

// "note": one written piece of a note, of a chord member or of a rest. Every child a note
// can carry exists from construction on and the writer only assigns values and switches
// optional children on; it writes rest, chord, pitch, duration, tie stop, tie start,
// voice, type, dot, time-modification, stem, staff, then its beams, then notations.
// Owns its beams and its four plain value children; belongs to the measure it is put in.
class XmlNote : public XmlBase {
 public:
  XmlNote();
  ~XmlNote() override;

  Rest rest_;
  Pitch pitch_;
  TimeModification time_modification_;
  int duration_ = 0;      // in divisions
  int voice_ = 1;
  int staff_number_ = 1;
  QString type_;          // note-type name: "quarter", "eighth", "16th", ...
  Dot dot_;
  Chord chord_;
  Tie tie_start_;
  Tie tie_stop_;
  Notations notations_;
  const QString stem_down_;
  const QString stem_up_;
  const QString stem_none_;
  QString stem_value_;
  XmlBase stem_;
  ElementList fixed_children_;
  ElementList beams_;      // xml::Beam elements in level order; owned
  ElementList notations_list_;
  int64_t onset_ = -1;     // start in divisions from the first beat
  int key_index_ = -1;     // piano key, 0 = A0; -1 for a rest
};

}  // namespace xml
