/*
 * Frees a measure's content through its owner pointers and lists and never through children_,
 * which only sets the writing order.
 */
#include "formats/xml/Measure.h"

#include "formats/xml/Attributes.h"
#include "formats/xml/Direction.h"
#include "formats/xml/Print.h"

namespace xml {

Backup::Backup() : XmlBase(QStringLiteral("backup"), false) {
  children_.push_back(new XmlBase(QStringLiteral("duration"), &duration_));
}

Backup::~Backup() { DeleteChildren(children_); }

Measure::Measure() : XmlBase(QStringLiteral("measure"), false) {
  attributes_.emplace_back("number", &number_);
}

void Measure::MarkImplicit() {
  // A second call ends here, since a repeated attribute name would make the XML ill-formed.
  if (!implicit_.isEmpty()) return;
  implicit_ = QStringLiteral("yes");
  attributes_.emplace_back("implicit", &implicit_);
}

Measure::~Measure() {
  delete print_element_;
  delete attributes_element_;
  delete direction_element_;
  DeleteChildren(owned_backups_);
  DeleteChildren(owned_notes_);
}

}  // namespace xml
