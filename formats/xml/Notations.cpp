/*
 * Builds the notations of a note from embedded members and switches them all off, so a writer
 * enables only what applies. Of these elements only the technical one allocates children, and it
 * frees them itself.
 */
#include "formats/xml/Notations.h"

namespace xml {

Tied::Tied() : XmlBase(QStringLiteral("tied"), true) { attributes_.emplace_back("type", &type_); }

Tied::~Tied() = default;

Tuplet::Tuplet() : XmlBase(QStringLiteral("tuplet"), true), type_(QStringLiteral("start")) {
  attributes_.emplace_back("type", &type_);
}

Tuplet::~Tuplet() = default;

Technical::Technical() : XmlBase(QStringLiteral("technical"), false) {
  children_.push_back(new XmlBase(QStringLiteral("string"), &string_));
  children_.push_back(new XmlBase(QStringLiteral("fret"), &fret_));
}

Technical::~Technical() { DeleteChildren(children_); }

Notations::Notations() : XmlBase(QStringLiteral("notations"), false) {
  tied_start_.type_ = QStringLiteral("start");
  tied_stop_.type_ = QStringLiteral("stop");
  // Writing follows this list, so the end of an incoming tie comes before the start of the next.
  children_ = {&tied_stop_, &tied_start_, &tuplet_, &technical_};
  for (XmlBase* member : children_) member->present_ = false;
}

Notations::~Notations() = default;

}  // namespace xml
