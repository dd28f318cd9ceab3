/*
 * Writes line counts and tunings from separate lists, so all line counts come before all tunings.
 * Both kinds are freed through owner lists, and an element entered only for writing would leak.
 */
#include "formats/xml/StaffDetails.h"

namespace xml {

StaffLines::StaffLines() : XmlBase(QStringLiteral("staff-lines"), &value_) {}

StaffLines::~StaffLines() = default;

// An alter of 0 leaves two children, step and octave; an alter of -1 gives three, with the
// alteration between them.
StaffTuning::StaffTuning(int line, const QString& step, int alter, int octave)
    : XmlBase(QStringLiteral("staff-tuning"), false), line_(line), tuning_step_(step),
      tuning_octave_(octave), tuning_alter_(alter) {
  attributes_.emplace_back("line", &line_);
  children_.push_back(new XmlBase(QStringLiteral("tuning-step"), &tuning_step_));
  // Whether the alteration is written is fixed here; later changes alter only its value.
  if (alter != 0) children_.push_back(new XmlBase(QStringLiteral("tuning-alter"), &tuning_alter_));
  children_.push_back(new XmlBase(QStringLiteral("tuning-octave"), &tuning_octave_));
}

StaffTuning::~StaffTuning() { DeleteChildren(children_); }

StaffDetails::StaffDetails() : XmlBase(QStringLiteral("staff-details"), false) {
  child_lists_.push_back(&staff_lines_list_);
  child_lists_.push_back(&staff_tunings_);
}

StaffDetails::~StaffDetails() {
  DeleteChildren(owned_staff_lines_);
  DeleteChildren(owned_staff_tunings_);
}

}  // namespace xml
