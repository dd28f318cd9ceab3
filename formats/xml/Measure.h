#pragma once
// A measure of a part and the backup element that moves its time back between staves.
#include "formats/xml/XmlBase.h"

namespace xml {

class Attributes;
class Direction;
class Print;

// "backup": moves the measure's time back by duration_ divisions.
class Backup : public XmlBase {
 public:
  Backup();
  ~Backup() override;

  int duration_ = 0;
};

// "measure" with attribute "number", and "implicit" once MarkImplicit was called (a pickup
// measure, which takes no number in the count of measures). Everything it writes is listed in children_ in the
// order the builder appends it; it owns its header elements through the three pointers
// and its backups and notes through the owner lists.
class Measure : public XmlBase {
 public:
  Measure();
  ~Measure() override;

  void MarkImplicit();

  int number_ = 0;
  QString implicit_;
  Print* print_element_ = nullptr;
  Attributes* attributes_element_ = nullptr;
  Direction* direction_element_ = nullptr;
  ElementList owned_backups_;
  ElementList owned_notes_;
};

}  // namespace xml
