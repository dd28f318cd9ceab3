#pragma once
// The print element of a measure and the staff layouts it holds.
#include "formats/xml/XmlBase.h"

namespace xml {

// "staff-layout" with attribute "number" and a "staff-distance" child (tenths).
class StaffLayout : public XmlBase {
 public:
  StaffLayout();
  ~StaffLayout() override;

  int number_ = 0;
  int staff_distance_ = 0;
};

// "print": the staff layouts, then "measure-numbering" ("none" hides measure numbers).
// Owns its staff layouts through owned_staff_layouts_ and its measure-numbering child.
class Print : public XmlBase {
 public:
  Print();
  ~Print() override;

  ElementList staff_layouts_;           // written
  ElementList measure_numbering_list_;  // written; owns its one entry
  QString measure_numbering_;
  ElementList owned_staff_layouts_;     // owns the staff layouts; never written
};

}  // namespace xml
