/*
 * Adds two child lists behind the base's children_, which puts the staff layouts before the
 * measure numbering. Layouts are freed through their owner list, the numbering entry through the
 * list that writes it.
 */
#include "formats/xml/Print.h"

namespace xml {

StaffLayout::StaffLayout() : XmlBase(QStringLiteral("staff-layout"), false) {
  attributes_.emplace_back("number", &number_);
  children_.push_back(new XmlBase(QStringLiteral("staff-distance"), &staff_distance_));
}

StaffLayout::~StaffLayout() { DeleteChildren(children_); }

Print::Print() : XmlBase(QStringLiteral("print"), false) {
  child_lists_.push_back(&staff_layouts_);
  child_lists_.push_back(&measure_numbering_list_);
  measure_numbering_list_.push_back(
      new XmlBase(QStringLiteral("measure-numbering"), &measure_numbering_));
  // Setting the text after binding it works because the child reads it only when written.
  measure_numbering_ = QStringLiteral("none");
}

Print::~Print() {
  DeleteChildren(owned_staff_layouts_);
  DeleteChildren(measure_numbering_list_);
}

}  // namespace xml
