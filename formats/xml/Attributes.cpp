/*
 * Builds elements whose children hold the addresses of member fields rather than values, so a
 * field may be assigned after construction. Key, Time and Clef delete the children they allocate.
 */
#include "formats/xml/Attributes.h"

namespace xml {

Key::Key() : XmlBase(QStringLiteral("key"), false) {
  children_.push_back(new XmlBase(QStringLiteral("fifths"), &fifths_));
  children_.push_back(new XmlBase(QStringLiteral("mode"), &mode_));
}

Key::~Key() { DeleteChildren(children_); }

Time::Time() : XmlBase(QStringLiteral("time"), false) {
  children_.push_back(new XmlBase(QStringLiteral("beats"), &beats_));
  children_.push_back(new XmlBase(QStringLiteral("beat-type"), &beat_type_));
}

Time::~Time() { DeleteChildren(children_); }

Clef::Clef(int number, QString sign, int line)
    : XmlBase(QStringLiteral("clef"), false), number_(number), sign_(std::move(sign)),
      line_(line) {
  attributes_.emplace_back("number", &number_);
  children_.push_back(new XmlBase(QStringLiteral("sign"), &sign_));
  children_.push_back(new XmlBase(QStringLiteral("line"), &line_));
}

Clef::~Clef() { DeleteChildren(children_); }

Attributes::Attributes() : XmlBase(QStringLiteral("attributes"), false) {
  // The lists are registered by address while still empty; this sequence sets the output order.
  for (ElementList* list :
       {&divisions_list_, &key_list_, &time_list_, &staves_list_, &clefs_, &staff_details_})
    child_lists_.push_back(list);
}

// Key and time entries are skipped because key_ and time_ are members, not heap objects; clefs_
// and staff_details_ are skipped because the owned lists free their elements.
Attributes::~Attributes() {
  DeleteChildren(divisions_list_);
  DeleteChildren(staves_list_);
  DeleteChildren(owned_clefs_);
  DeleteChildren(owned_staff_details_);
}

}  // namespace xml
