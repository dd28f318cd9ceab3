/*
 * Rest, chord and dot carry their whole meaning by being present, and the tie adds its type. The
 * time modification writes two bound numbers through children that it allocates and frees itself.
 */
#include "formats/xml/NoteParts.h"

namespace xml {

Rest::Rest() : XmlBase(QStringLiteral("rest"), true) {}
Rest::~Rest() = default;

Chord::Chord() : XmlBase(QStringLiteral("chord"), true) {}
Chord::~Chord() = default;

Dot::Dot() : XmlBase(QStringLiteral("dot"), true) {}
Dot::~Dot() = default;

Tie::Tie() : XmlBase(QStringLiteral("tie"), true) { attributes_.emplace_back("type", &type_); }
Tie::~Tie() = default;

TimeModification::TimeModification() : XmlBase(QStringLiteral("time-modification"), false) {
  children_.push_back(new XmlBase(QStringLiteral("actual-notes"), &actual_notes_));
  children_.push_back(new XmlBase(QStringLiteral("normal-notes"), &normal_notes_));
}

TimeModification::~TimeModification() { DeleteChildren(children_); }

}  // namespace xml
