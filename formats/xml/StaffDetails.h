#pragma once
// The staff details of a tablature staff: its line count and the tuning of its strings.
#include "formats/xml/XmlBase.h"

namespace xml {

// "staff-lines": the number of lines of the staff.
class StaffLines : public XmlBase {
 public:
  StaffLines();
  ~StaffLines() override;

  int value_ = 5;
};

// "staff-tuning" with attribute "line" (1 is the bottom line): tuning-step, tuning-alter
// (only when built with a non-zero alter) and tuning-octave.
class StaffTuning : public XmlBase {
 public:
  StaffTuning(int line, const QString& step, int alter, int octave);
  ~StaffTuning() override;

  int line_;
  QString tuning_step_;
  int tuning_octave_;
  int tuning_alter_;
};

// "staff-details": every staff-lines element, then every staff tuning. Owns both kinds
// through owned_staff_lines_ and owned_staff_tunings_.
class StaffDetails : public XmlBase {
 public:
  StaffDetails();
  ~StaffDetails() override;

  ElementList staff_lines_list_;
  ElementList staff_tunings_;
  ElementList owned_staff_lines_;
  ElementList owned_staff_tunings_;
};

}  // namespace xml
