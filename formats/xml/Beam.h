#pragma once
#include "formats/xml/XmlBase.h"

namespace xml {

// "beam" with attribute "number" (1 is the eighth-note beam) and one of the five beam
// values as its text; every beam carries the five value texts for the beam writer to copy.
class Beam : public XmlBase {
 public:
  Beam();
  ~Beam() override;

  QString begin_text_;
  QString continue_text_;
  QString end_text_;
  QString forward_hook_text_;
  QString backward_hook_text_;
  QString value_;
  int number_ = 1;
};

}  // namespace xml
