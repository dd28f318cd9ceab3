#pragma once
// A measure's musical attributes and the key, time and clef elements inside them.
#include "formats/xml/XmlBase.h"

namespace xml {

// "key": "fifths" (sharps positive, flats negative) and "mode".
class Key : public XmlBase {
 public:
  Key();
  ~Key() override;

  int fifths_ = 0;
  QString mode_;
};

// "time": "beats" over "beat-type".
class Time : public XmlBase {
 public:
  Time();
  ~Time() override;

  int beats_ = 4;
  int beat_type_ = 4;
};

// "clef" with attribute "number" (the staff, from 1): "sign" and "line".
class Clef : public XmlBase {
 public:
  Clef(int number, QString sign, int line);
  ~Clef() override;

  int number_;
  QString sign_;
  int line_;
};

// "attributes": written as divisions, key, time, staves, clefs, staff-details whatever
// order the lists are filled in. key_ and time_ are members and appear only once listed
// in key_list_ / time_list_. Owns the divisions and staves children, the clefs
// (owned_clefs_) and the staff details (owned_staff_details_).
class Attributes : public XmlBase {
 public:
  Attributes();
  ~Attributes() override;

  Key key_;
  Time time_;
  int staves_ = 0;
  int divisions_ = 0;
  ElementList clefs_;
  ElementList key_list_;
  ElementList time_list_;
  ElementList owned_clefs_;
  ElementList owned_staff_details_;
  ElementList staff_details_;
  ElementList divisions_list_;  // owns its one "divisions" child
  ElementList staves_list_;     // owns its one "staves" child
};

}  // namespace xml
