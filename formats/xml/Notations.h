#pragma once
// The notations of a note: ties drawn as arcs, the triplet bracket and tablature position.
#include "formats/xml/XmlBase.h"

namespace xml {

// "tied" with attribute "type" ("start" or "stop"), an empty element.
class Tied : public XmlBase {
 public:
  Tied();
  ~Tied() override;

  QString type_;
};

// "tuplet" with attribute "type": "start" on the first note of a triplet, "stop" on its last.
class Tuplet : public XmlBase {
 public:
  Tuplet();
  ~Tuplet() override;

  QString type_;
};

// "technical": "string" (counted from 1) and "fret" (0 is the open string) of a tab note.
class Technical : public XmlBase {
 public:
  Technical();
  ~Technical() override;

  int string_ = 0;
  int fret_ = 0;
};

// "notations": tied stop, tied start, tuplet, technical, all off until the writer switches
// them on; all four are members, so it deletes nothing.
class Notations : public XmlBase {
 public:
  Notations();
  ~Notations() override;

  Tied tied_start_;
  Tied tied_stop_;
  Tuplet tuplet_;
  Technical technical_;
};

}  // namespace xml
