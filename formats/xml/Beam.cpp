/*
 * Binds the element's text to value_ and its attribute to number_, so values assigned after
 * construction are the ones written.
 */
#include "formats/xml/Beam.h"

namespace xml {

Beam::Beam()
    : XmlBase(QStringLiteral("beam"), &value_), begin_text_(QStringLiteral("begin")),
      continue_text_(QStringLiteral("continue")), end_text_(QStringLiteral("end")),
      forward_hook_text_(QStringLiteral("forward hook")),
      backward_hook_text_(QStringLiteral("backward hook")) {
  attributes_.emplace_back("number", &number_);
}

Beam::~Beam() = default;

}  // namespace xml
