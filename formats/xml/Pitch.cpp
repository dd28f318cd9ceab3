#include "formats/xml/Pitch.h"

namespace xml {

Alter::Alter() : XmlBase(QStringLiteral("alter"), &value_) {}

Alter::~Alter() = default;

Pitch::Pitch() : XmlBase(QStringLiteral("pitch"), false) {
  alter_.present_ = false;
  children_ = {new XmlBase(QStringLiteral("step"), &step_), &alter_,
               new XmlBase(QStringLiteral("octave"), &octave_)};
}

// children_ holds step, alter_ (a member) and octave, in this order, for the pitch's life.
Pitch::~Pitch() {
  delete children_[0];
  delete children_[2];
}

}  // namespace xml
